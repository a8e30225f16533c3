#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"

namespace korvel {

// One candidate move at the root with its score and principal variation (pv[0] is the move).
struct RootMove {
  static constexpr Value kNoScore = -32001;

  Value score = kNoScore;
  Value previous_score = kNoScore;
  // The score and depth of the last search of this move that ran to its end. `score` can be a
  // fail-low marker (-VALUE_INFINITE) or stale after a stop; reports and stored records say what
  // the move really scored and at which depth. last_depth 0: never scored.
  Value last_score = kNoScore;
  int last_depth = 0;
  bool duplicate = false;
  std::vector<Move> pv;

  explicit RootMove(Move m) : pv{m} {}

  // Higher score first, then higher previous score; used with a stable sort.
  bool operator<(const RootMove& other) const {
    return score != other.score ? score > other.score : previous_score > other.previous_score;
  }

  void set_score(Value v, int depth) {
    score = last_score = v;
    last_depth = depth;
  }

  // Appends the table's best reply to a one-move variation (for the ponder move).
  bool extract_ponder(Board& board);
};

}  // namespace korvel
