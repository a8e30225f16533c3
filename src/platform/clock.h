#pragma once

#include <cstdint>

namespace korvel::platform {

// Monotonic time in milliseconds, for search start times, budgets and node rates.
std::int64_t now_ms();

// Calendar time in whole seconds since the epoch, for seeding the random generator.
std::int64_t calendar_seconds();

}  // namespace korvel::platform
