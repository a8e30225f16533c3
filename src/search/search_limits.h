#pragma once

#include <cstdint>
#include <vector>

namespace korvel {

// The limits of one search, built by the protocol before every search and copied by the pool.
struct SearchLimits {
  std::vector<std::uint32_t> search_moves;  // non-empty: only these root moves are searched
  std::vector<std::uint32_t> blocked;       // points never searched at the root
  std::int32_t time_left = 0;               // ms
  std::int32_t time_increment = 0;          // ms
  std::int32_t moves_to_go = 0;
  std::int32_t max_depth = 0;  // 0 = no depth limit
  std::int32_t move_time = 0;  // ms
  std::int32_t turn_time = 0;  // ms
  std::int32_t match_time = 0;  // units of 1024 ms
  std::int32_t board_cells = 0;
  std::int64_t max_nodes = 0;  // 0 = no node limit
  std::int32_t win_limit = 0;
  std::int32_t infinite = 0;
  std::int64_t start_time = 0;  // monotonic ms

  // Only a depth or node limit (or the stop) ends the search: no clock runs against it, and its
  // result must not depend on how fast the machine happens to be.
  bool clockless() const {
    const bool limited = max_depth != 0 || max_nodes != 0 || infinite != 0 || win_limit != 0;
    return limited && move_time == 0 && turn_time == 0;
  }
};

}  // namespace korvel
