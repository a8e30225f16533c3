#pragma once

#include <vector>

#include "board/board.h"
#include "search/root_move.h"
#include "search/search_limits.h"
#include "search/search_listener.h"

namespace korvel {

// Every move the position allows at the root, one per square, with blocked squares and moves
// outside search_moves left out; filtered when the win check leaves the game open. The board's
// node count is left as it was.
std::vector<RootMove> build_root_moves(Board& board, const SearchLimits& limits, const SearchSettings& settings);

// Removes moves that lead to the same position as an earlier one (under the board's symmetries)
// and moves proven worse than the best, once some move is known not to lose.
void filter_root_moves(Board& board, std::vector<RootMove>& moves, const SearchSettings& settings);

// The same candidate generation as the root, for any position: one move per square.
std::vector<Move> generate_root_candidates(const Board& board);

// The answer when there is nothing to search (a five on the board, every candidate blocked): the
// first empty square in row order that is not blocked, else the first empty square, as a move
// of the side to move. 0 on a full board.
Move fallback_move(const Board& board, const std::vector<std::uint32_t>& blocked);

}  // namespace korvel
