/*
 * Lays out an empty line between its wall guards and recomputes all its pattern entries from the
 * current stones.
 */
#include "board/line.h"

namespace korvel {

void Line::configure(int cells, int dir) {
  length = cells;
  // Walls below position 0 and above the last cell.
  bits = kGuardBits | (kGuardBits << (2 * cells + 2 * kGuardCells));
  // The direction sits from bit 12 up, where direction() reads it.
  tag1 = kColorBits1 + 4096u * static_cast<Move>(dir);
  tag2 = kColorBits2 + 4096u * static_cast<Move>(dir);
}

void Line::refresh(PatternEntry* entries, const WidePatternTables* wide) const {
  for (int p = 0; p < length; ++p)
    entry(p, entries) = wide != nullptr ? wide->pattern[wide->index(wide_window(p))] : pattern_table[window(p)];
}

}  // namespace korvel
