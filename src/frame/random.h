#pragma once

#include <cstdint>

namespace korvel {

// Marsaglia's xorshift128. Only the main thread draws from the process-wide instance (the choice
// among the fixed swap-2 openings), so it carries no lock.
class Random {
 public:
  std::uint32_t next();
  // Mixes the calendar time into the state: two engines started in the same second draw the
  // same sequence, which keeps a manager's replays reproducible.
  void seed(std::int64_t calendar_seconds);

 private:
  // The published start words of xorshift128.
  std::uint32_t x_ = 123456789u;
  std::uint32_t y_ = 362436069u;
  std::uint32_t z_ = 521288629u;
  std::uint32_t w_ = 88675123u;
};

Random& engine_random();

}  // namespace korvel
