#pragma once

// Pattern and update tables. Every line is a string of 2-bit cell codes; the nine cells centred on
// a cell (its window, 18 bits, cell k in bits 2k..2k+1, centre k = 4) decide what a stone on that
// cell makes in that line. The pattern table maps each window to the cell's pattern entry; the
// update table maps a window whose centre just received a stone to the cells whose entries may
// have changed.

#include <cstdint>

#include "board/types.h"

namespace korvel {

// What a stone of one colour on the centre makes in this line. 4 is never produced; 5 and 6 only
// for the colour that has forbidden points (black under renju), which never plays them; anything
// above 6 puts the (square, direction) into that colour's candidate list.
enum PatternCode : std::uint8_t {
  OCCUPIED = 0,
  NONE = 1,
  CLOSED_THREE = 2,
  DOUBLE_CLOSED_THREE = 3,
  OVERLINE = 5,     // six or more in a row, and no five
  DOUBLE_FOUR = 6,  // two fours at once in this one line (X.X.X.X filled in the middle)
  SPLIT_THREE = 7,
  OPEN_THREE = 8,
  FOUR = 9,
  FOUR_PLUS = 10,
  OPEN_FOUR = 11,
  MAKES_FIVE = 12,
  FIVE = 13,
};
inline constexpr int kCandidateCodeFloor = 6;  // codes above it make candidate entries

// Pattern word (16 bits):
//   bits 0-10  relation mask: bit j marks the cell at offset j-5 along the line
//   bits 11-13 level code: 0 five, 1 makes five, 2 a four, 3 a three, 5 nothing
//   bits 14-15 zero
// A candidate entry takes the low 13 bits, so its level field is the level code's low two bits.
inline constexpr int kLevelShift = 11;
inline constexpr std::uint16_t kRelationMaskBits = 0x7ff;
inline constexpr std::uint16_t kCandidateWordBits = 0x1fff;
inline constexpr int kLevelFive = 1;
inline constexpr int kLevelFour = 2;
inline constexpr int kLevelThree = 3;

constexpr int level_code(int code) {
  switch (code) {
    case FIVE: return 0;
    case MAKES_FIVE: return 1;
    case FOUR: case FOUR_PLUS: case OPEN_FOUR: return 2;
    case CLOSED_THREE: case DOUBLE_CLOSED_THREE: case SPLIT_THREE: case OPEN_THREE: return 3;
    default: return 5;
  }
}

// Relation cells are given as a window-cell mask (bit k = window cell k, offset k-4).
constexpr std::uint16_t pattern_word(int code, unsigned window_cells) {
  return static_cast<std::uint16_t>(((window_cells << 1) & kRelationMaskBits) | (level_code(code) << kLevelShift));
}

// One per (square, direction). Byte layout: code1, code2, value1, value2, word1 (2), word2 (2).
struct PatternEntry {
  std::uint8_t code1;
  std::uint8_t code2;
  std::uint8_t value1;  // stone value of a colour-1 stone on this cell
  std::uint8_t value2;
  std::uint16_t word1;
  std::uint16_t word2;

  friend bool operator==(const PatternEntry&, const PatternEntry&) = default;
};
static_assert(sizeof(PatternEntry) == 8);

// The entry of a square no window has been computed for yet (codes NONE, all else 0).
inline constexpr PatternEntry kUnsetEntry{NONE, NONE, 0, 0, 0, 0};

inline constexpr int kWindowCells = 9;
inline constexpr int kWindowCentre = 4;
inline constexpr std::uint32_t kWindowCount = 1u << (2 * kWindowCells);
inline constexpr std::uint32_t kWindowMask = kWindowCount - 1;

// Filled by build_pattern_tables, read-only afterwards and shared by every board and thread.
extern PatternEntry pattern_table[kWindowCount];
extern std::uint16_t update_table[kWindowCount];

// The windows a line can actually show are far fewer than 4^9: walls only run in from the ends
// (cells 0..k-1 on the left, 9-k..8 on the right) and the centre is never a wall. Each side has
// 121 such four-cell groups, so 121 * 3 * 121 windows in all. The search reads both tables through
// this numbering: the copies fill about 430 KiB instead of 2.5 MiB and stay in the second-level
// cache, where the full tables missed it on most lookups. Entries are copied from the full tables,
// so every reading is the same.
inline constexpr std::uint32_t kSideGroups = 121;
inline constexpr std::uint32_t kCompactWindowCount = kSideGroups * 3 * kSideGroups;

struct CompactPatternTables {
  static constexpr int kCentre = 4;
  std::uint32_t left[256];           // cells 0-3 -> group number * 3 * kSideGroups
  std::uint16_t centre_right[1024];  // cells 4-8 -> centre * kSideGroups + group number
  PatternEntry pattern[kCompactWindowCount];
  std::uint16_t update[kCompactWindowCount];

  std::uint32_t index(std::uint32_t window) const { return left[window & 0xff] + centre_right[window >> 8]; }
};
extern CompactPatternTables compact_tables;

// Computes both tables from the rules (about 15 ms). Must run before any Board is initialised;
// calling it again is harmless.
void build_pattern_tables();

// The code and the related cells (window-cell mask) for one colour and a window whose centre is
// empty, the other cells given as 9-bit masks of own stones and of blockers (opponent or wall).
struct Shape {
  std::uint8_t code;
  std::uint16_t cells;
};
Shape empty_centre_shape(unsigned own, unsigned block);

// How the lines of one colour are read: five or more wins (freestyle, and white under renju),
// exactly five wins (the standard rule), or exactly five wins and the shapes forbidden within one
// line get codes of their own (black under renju).
enum class FiveRule : std::uint8_t { five_or_more, exactly_five, exactly_five_forbidden };

// Where only exactly five wins, whether a five through a cell is exact depends on the cells just
// beyond it, one more each way than the freestyle window holds: those rules read eleven-cell
// windows (offsets -5..5, centre cell 5, 22 bits). Their tables are numbered like the compact
// freestyle ones, with five-cell side groups (364 a side), about 4 MiB a pair of rules; they are
// built when a game under such a rule first needs them.
inline constexpr int kWideWindowCells = 11;
inline constexpr int kWideWindowCentre = 5;
inline constexpr std::uint32_t kWideWindowMask = (1u << (2 * kWideWindowCells)) - 1;
inline constexpr std::uint32_t kWideSideGroups = 364;
inline constexpr std::uint32_t kWideWindowCount = kWideSideGroups * 3 * kWideSideGroups;

struct WidePatternTables {
  static constexpr int kCentre = kWideWindowCentre;
  std::uint32_t left[1024];          // cells 0-4 -> group number * 3 * kWideSideGroups
  std::uint16_t centre_right[4096];  // cells 5-10 -> centre * kWideSideGroups + group number
  PatternEntry pattern[kWideWindowCount];
  std::uint16_t update[kWideWindowCount];  // bit k: window cell k (offset k - 5)

  std::uint32_t index(std::uint32_t window) const { return left[window & 0x3ff] + centre_right[window >> 10]; }
};

// The tables for colour 1 read under rule1 and colour 2 under rule2; built at the first call and
// kept for the process. Safe to call from any thread.
const WidePatternTables& wide_pattern_tables(FiveRule rule1, FiveRule rule2);
// The memory the wide tables built so far take (0 until a game under an exact rule starts).
std::uint64_t wide_pattern_tables_bytes();

// For an eleven-cell window whose centre holds a stone of `own`, read under the exact rule: the
// window cells where one more own stone makes a straight four through the centre (a four whose
// two open ends each complete exactly five).
unsigned straight_four_fills(std::uint32_t window, Color own);

// Window helpers.
constexpr Color window_cell(std::uint32_t window, int k) { return static_cast<Color>((window >> (2 * k)) & 3); }

}  // namespace korvel
