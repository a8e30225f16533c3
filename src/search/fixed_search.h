#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"

namespace korvel {

struct FixedSearchResult {
  Value score = 0;
  Move best_move = 0;
  std::vector<Move> pv;
  std::uint64_t nodes = 0;
  int depth = 0;
};

// Searches the position to a fixed depth on the thread pool without printing anything, from
// empty histories (the hash table is left as it is). For tests and developer tools.
FixedSearchResult search_fixed_depth(const Board& position, int depth);

}  // namespace korvel
