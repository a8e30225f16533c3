#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/search_limits.h"

namespace korvel {

// The time budget of one move: the search aims to finish by `optimum` and must stop by
// `maximum` (both in ms since `start_time`).
struct TimeManager {
  std::int64_t start_time = 0;
  std::int32_t optimum = 0;
  std::int32_t maximum = 0;

  // ply: stones on the root board; first_color_ply: the ply at which the engine's colour was set
  // (the first moves after it get more time); ponder: the search runs on the opponent's time.
  void init(const SearchLimits& limits, std::int64_t ply, std::int64_t first_color_ply, bool ponder);
};

// How much a move at this ply matters, relative to later ones: falls from ~1 in the opening
// towards 0 late in the game.
double move_importance(std::int64_t ply);

// The elapsed time (ms) beyond which a finished iteration ends the search: the optimum, stretched
// by a failed low, a falling score and best-move changes, shrunk while the best move has stayed
// the same since `stable_since` (the iteration depth at which it became the best).
double iteration_time_limit(std::int32_t optimum, double best_move_changes, bool failed_low, Value previous_score,
                            Value best, int completed_depth, int stable_since);

}  // namespace korvel
