#pragma once

#include <cstdint>

#include "board/types.h"

namespace korvel {

// Capacity of one colour's candidate list. A list holds exactly the (empty square, direction)
// pairs whose pattern code for that colour is above 4, so its length is bounded by summing, over
// every line of the board, the largest number of empty cells of one line that can carry such a
// code at once. That per-line maximum M(n), found by an exhaustive search over all fillings of a
// line of n cells (own, opponent, empty; walls beyond), is 0 for n < 5 and
//   n    5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20
//   M(n) 2  3  4  4  4  4  5  6  7  8  8  8  9 10 11 12
// (the densest line alternates stone and gap: every gap completes a four). A 20 x 20 board has
// 20 rows and 20 columns of 20 cells and per diagonal direction one line of 20 and two of each
// length 1..19: 40 * 12 + 2 * (12 + 2 * 93) = 876. Smaller and rectangular boards have fewer and
// shorter lines. The test suite repeats the search and checks this bound.
inline constexpr int kCandidateCapacity = 880;

// Candidate entries of one colour (Move layout with every field). Unsorted: removal moves the
// last entry into the hole.
struct CandidateList {
  std::uint64_t count;
  Move entries[kCandidateCapacity];

  // Removes the first entry whose square, colour and direction equal `stem`; no-op when absent.
  void remove(Move stem) {
    for (std::uint64_t i = 0; i < count; ++i) {
      if ((entries[i] & kCandidateStemMask) == stem) {
        entries[i] = entries[--count];
        return;
      }
    }
  }
  void append(Move entry) { entries[count++] = entry; }
  const Move* begin() const { return entries; }
  const Move* end() const { return entries + count; }
};

}  // namespace korvel
