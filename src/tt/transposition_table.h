#pragma once

#include <cstdint>

namespace korvel {

// The process-wide table of search results, shared by every search thread.
class TranspositionTable {
 public:
  // Sizes the table for a budget in bytes.
  void resize(std::uint64_t bytes);
  // Zeroes every cluster.
  void clear();
};

TranspositionTable& transposition_table();

}  // namespace korvel
