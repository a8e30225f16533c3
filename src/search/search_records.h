#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "board/board.h"
#include "database/db_record.h"
#include "search/root_move.h"

namespace korvel {

// The database records one finished search contributes: the root position itself when its score
// is proven, and the position after each shown root move whose score lies strictly between lower
// and upper. Scores are stored from the point of view of the side to move in the recorded
// position; labels name the result of the player who made the last move. Each move is stored with
// the score and depth of its last search that ran to its end, so a stop in the middle of an
// iteration claims no depth that was not searched. Moves without a score contribute nothing, and
// neither does a search whose best move has none.
std::vector<DbRecord> collect_search_records(Board& root, Value lower, Value upper,
                                             std::span<const RootMove> root_moves, std::uint64_t multi_pv);

}  // namespace korvel
