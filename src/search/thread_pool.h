#pragma once

#include <atomic>
#include <cstdint>

namespace korvel {

// Owns the search thread(s) and the stop flag that every search node polls. The engine runs at
// most one search thread.
class ThreadPool {
 public:
  static constexpr std::int64_t kMaxThreads = 1;

  // Rebuilds the pool with min(count, kMaxThreads) threads (at least one) and stores multi_pv.
  void set_size(std::int64_t count, std::int64_t multi_pv);
  // Blocks until no search is running.
  void wait_until_idle();

  std::atomic<bool> stop{false};
  std::uint64_t multi_pv = 1;
  std::uint64_t size = 0;
};

ThreadPool& thread_pool();

}  // namespace korvel
