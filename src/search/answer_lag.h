#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace korvel {

// How late the machine's load made the engine's recent answers, as the search thread sees it:
// how far the search ran past its planned stop, how long the answer took to write, and how long
// the command waited before the search thread ran. On a loaded machine the parts the engine cannot
// see (its reader waking up, the manager reading the answer) are late by similar amounts, so the
// turn reserve grows with this figure; on an idle machine it stays near zero.
class AnswerLag {
 public:
  static constexpr std::size_t kWindow = 8;  // answers remembered; older ones no longer count

  // Search thread only.
  void record(std::int64_t lag_ms);
  // The largest lag among the remembered answers (ms); safe from any thread.
  std::int64_t recent_max_ms() const { return recent_max_.load(std::memory_order_relaxed); }

 private:
  std::array<std::int64_t, kWindow> lags_{};
  std::size_t next_ = 0;
  std::atomic<std::int64_t> recent_max_{0};
};

}  // namespace korvel
