#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"

namespace korvel {

struct FixedSearchResult {
  Value score = 0;
  // The best move's score from the last iteration that searched it to the end: what a search
  // stopped by its node limit in mid-iteration knows.
  Value completed_score = 0;
  Move best_move = 0;
  std::vector<Move> pv;
  std::uint64_t nodes = 0;
  int depth = 0;
};

// Searches the position to a fixed depth on the thread pool without printing anything, from
// empty histories (the hash table is left as it is). For tests and developer tools.
FixedSearchResult search_fixed_depth(const Board& position, int depth);
// The same with a node limit instead of a depth: the training tools' searches, which must not
// depend on how fast the machine is.
FixedSearchResult search_fixed_nodes(const Board& position, std::int64_t nodes);

}  // namespace korvel
