#pragma once

#include <bit>
#include <cstdint>

#include "board/candidate_list.h"
#include "board/pattern_table.h"
#include "board/types.h"

namespace korvel {

// The candidate-entry stems of one line cell: its Point plus the line's colour-1 and colour-2
// tags (colour and direction bits).
struct LineCell {
  Move code1;
  Move code2;
};

// One row, column or diagonal as a string of 2-bit cell codes:
//
//   bit 63 ...                                ... bit 0
//   [ 0 ... 0 | W W W W W | cell n-1 ... cell 1 cell 0 | W W W W W ]
//
// Position p sits in bits 2(p+5)..2(p+5)+1; five wall cells guard each end, so every position has
// a full window (nine or eleven cells) and no edge test is ever needed. The pattern entries live in the
// board; a cell's entry is found from its Point and the line's direction.
struct Line {
  std::uint64_t bits;
  std::int32_t length;
  Move tag1;  // 0x400 + 4096 * direction
  Move tag2;  // 0x800 + 4096 * direction
  LineCell cell[kMaxLineCells];

  static constexpr std::uint64_t kUnconfigured = 0xffff;
  // Five walls guard each end: the exact rules read five cells each way.
  static constexpr int kGuardCells = 5;
  static constexpr std::uint64_t kGuardBits = (std::uint64_t{1} << (2 * kGuardCells)) - 1;

  static constexpr int cell_shift(int p) { return 2 * (p + kGuardCells); }

  // The nine cells centred on position p, and the eleven the exact rules read.
  std::uint32_t window(int p) const { return static_cast<std::uint32_t>(bits >> (2 * p + 2)) & kWindowMask; }
  std::uint32_t wide_window(int p) const { return static_cast<std::uint32_t>(bits >> (2 * p)) & kWideWindowMask; }
  std::uint32_t window_for(const CompactPatternTables&, int p) const { return window(p); }
  std::uint32_t window_for(const WidePatternTables&, int p) const { return wide_window(p); }
  int direction() const { return static_cast<int>((tag1 >> 12) & 3); }
  Point point(int p) const { return move_square(cell[p].code1); }
  // Index of position p's entry in the board's entry table.
  std::uint32_t slot(int p) const { return point(p) * kDirectionCount + direction(); }
  PatternEntry& entry(int p, PatternEntry* entries) const { return entries[slot(p)]; }

  // Sets up an empty line of `length` cells in `direction` (points filled in by the caller).
  void configure(int length, int direction);

  // Puts a colour-C stone on position p and refreshes the entries the update table names, keeping
  // both candidate lists exact. Every entry it overwrites is pushed to `saved`, its index in the
  // entry table to `saved_slot` (the undo puts them back), every refreshed neighbour's Point to
  // `changed`; returns the advanced `changed` cursor. Tables: the freestyle compact tables or the
  // wide tables of the exact rules.
  template <Color C, typename Tables>
  Point* place(const Tables& tables, int p, CandidateList& list1, CandidateList& list2, std::uint16_t& update_mask,
               Point* changed, PatternEntry*& saved, std::uint16_t*& saved_slot, PatternEntry* entries) {
    bits |= static_cast<std::uint64_t>(C) << cell_shift(p);
    const std::uint32_t w = tables.index(window_for(tables, p));
    const std::uint32_t centre_slot = slot(p);
    PatternEntry& centre = entries[centre_slot];
    *saved++ = centre;
    *saved_slot++ = static_cast<std::uint16_t>(centre_slot);
    if (centre.code1 > kCandidateCodeFloor) list1.remove(cell[p].code1);
    if (centre.code2 > kCandidateCodeFloor) list2.remove(cell[p].code2);
    centre = tables.pattern[w];

    std::uint16_t mask = tables.update[w];
    update_mask = mask;
    for (; mask != 0; mask &= mask - 1) {
      const int q = p - Tables::kCentre + std::countr_zero(mask);
      const LineCell& c = cell[q];
      *changed++ = move_square(c.code1);
      const PatternEntry fresh = tables.pattern[tables.index(window_for(tables, q))];
      const std::uint32_t q_slot = slot(q);
      PatternEntry& old = entries[q_slot];
      *saved++ = old;
      *saved_slot++ = static_cast<std::uint16_t>(q_slot);
      if (old.code1 > kCandidateCodeFloor) list1.remove(c.code1);
      if (fresh.code1 > kCandidateCodeFloor) list1.append(c.code1 | static_cast<Move>(fresh.word1 & kCandidateWordBits) << 14);
      if (old.code2 > kCandidateCodeFloor) list2.remove(c.code2);
      if (fresh.code2 > kCandidateCodeFloor) list2.append(c.code2 | static_cast<Move>(fresh.word2 & kCandidateWordBits) << 14);
      old = fresh;
    }
    return changed;
  }

  // Takes the stone off position p. The board puts back the entries `place` overwrote and the
  // candidate lists.
  void take(int p) { bits &= ~(std::uint64_t{3} << cell_shift(p)); }

  // Recomputes every cell's entry from its window; `wide` null reads the freestyle tables.
  void refresh(PatternEntry* entries, const WidePatternTables* wide) const;
};

}  // namespace korvel
