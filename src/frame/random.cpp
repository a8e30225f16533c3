/*
 * Draws 32-bit numbers from a state of four words, and seeds that state by discarding 0 to 65535
 * draws, a count mixed from the calendar time.
 */
#include "frame/random.h"

namespace korvel {

std::uint32_t Random::next() {
  std::uint32_t t = x_ ^ (x_ << 11);
  x_ = y_;
  y_ = z_;
  z_ = w_;
  w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
  return w_;
}

void Random::seed(std::int64_t calendar_seconds) {
  constexpr std::uint32_t kSkipMask = 0xFFFF;
  std::uint32_t r = next();
  std::uint32_t s = static_cast<std::uint32_t>(calendar_seconds);
  std::uint32_t skip = (r ^ (s * s)) & kSkipMask;
  for (std::uint32_t i = 0; i < skip; ++i) next();
}

Random& engine_random() {
  static Random instance;
  return instance;
}

}  // namespace korvel
