/*
 * Reads the steady clock for intervals and the system clock for calendar time.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace korvel::platform {

std::int64_t now_ms() {
  using namespace std::chrono;
  // Integer division drops the started millisecond: 1,999,999 ns gives 1.
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 1'000'000;
}

std::int64_t calendar_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace korvel::platform
