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
  bool duplicate = false;
  std::vector<Move> pv;

  explicit RootMove(Move m) : pv{m} {}

  // Higher score first, then higher previous score; used with a stable sort.
  bool operator<(const RootMove& other) const {
    return score != other.score ? score > other.score : previous_score > other.previous_score;
  }

  // Appends the table's best reply to a one-move variation (for the ponder move).
  bool extract_ponder(Board& board);
};

}  // namespace korvel
