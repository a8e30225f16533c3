#include "tt/transposition_table.h"

namespace korvel {

// The table's memory and entries arrive with the search; start-up already sizes it here.
void TranspositionTable::resize(std::uint64_t /*bytes*/) {}

void TranspositionTable::clear() {}

TranspositionTable& transposition_table() {
  static TranspositionTable instance;
  return instance;
}

}  // namespace korvel
