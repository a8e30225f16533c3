#include "board/line.h"

namespace korvel {

void Line::configure(int cells, int dir) {
  length = cells;
  // Four walls below position 0 and four above the last cell.
  bits = 0xff | (std::uint64_t{0xff} << (2 * cells + 2 * kGuardCells));
  tag1 = kColorBits1 + 4096u * static_cast<Move>(dir);
  tag2 = kColorBits2 + 4096u * static_cast<Move>(dir);
}

void Line::refresh(PatternEntry* entries) const {
  for (int p = 0; p < length; ++p) entry(p, entries) = pattern_table[window(p)];
}

}  // namespace korvel
