#include "board/pattern_table.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace korvel {

alignas(64) PatternEntry pattern_table[kWindowCount];
alignas(64) std::uint16_t update_table[kWindowCount];
alignas(64) CompactPatternTables compact_tables;

namespace {

// Window cells as 9-bit masks, bit k = window cell k.
constexpr unsigned kCentreBit = 1u << kWindowCentre;
constexpr unsigned kAllCells = (1u << kWindowCells) - 1;
constexpr unsigned kLeftCells = kCentreBit - 1;
constexpr unsigned kRightCells = kAllCells & ~(kCentreBit | kLeftCells);
constexpr int kSegmentCount = 5;  // five-cell segments that contain the centre
constexpr int kFiveLength = 5;

constexpr unsigned segment_cells(int s) { return 0x1fu << s; }

int run_through_centre(unsigned own) {
  int run = 1;
  for (int k = kWindowCentre - 1; k >= 0 && (own >> k & 1); --k) ++run;
  for (int k = kWindowCentre + 1; k < kWindowCells && (own >> k & 1); ++k) ++run;
  return run;
}

// The clean five-segments that hold exactly four own stones: their empty cell (the completion)
// and their stone set.
struct FourSegments {
  int count = 0;
  unsigned completion[kSegmentCount];
  unsigned stones[kSegmentCount];

  unsigned completions() const {
    unsigned all = 0;
    for (int i = 0; i < count; ++i) all |= completion[i];
    return all;
  }
};

FourSegments four_segments(unsigned own, unsigned block) {
  FourSegments fours;
  for (int s = 0; s < kSegmentCount; ++s) {
    const unsigned seg = segment_cells(s);
    if ((seg & block) != 0 || std::popcount(own & seg) != 4) continue;
    fours.completion[fours.count] = seg & ~own;
    fours.stones[fours.count] = seg & own;
    ++fours.count;
  }
  return fours;
}

// Two four-segments with different completions sharing no stone outside `shared`.
bool has_independent_fours(const FourSegments& fours, unsigned shared) {
  for (int i = 0; i < fours.count; ++i)
    for (int j = i + 1; j < fours.count; ++j)
      if (fours.completion[i] != fours.completion[j] && (fours.stones[i] & fours.stones[j] & ~shared) == 0) return true;
  return false;
}

// Four consecutive own cells containing the centre with both neighbours empty: returns the two
// neighbours (the end cells), or 0.
unsigned straight_open_four_ends(unsigned own, unsigned empty) {
  for (int s = 1; s <= kWindowCentre; ++s) {
    const unsigned four = 0xfu << s;
    const unsigned ends = (1u << (s - 1)) | (1u << (s + 4));
    if ((own & four) == four && (empty & ends) == ends) return ends;
  }
  return 0;
}

}  // namespace

Shape empty_centre_shape(unsigned own, unsigned block) {
  own &= ~kCentreBit;
  const unsigned line = own | kCentreBit;  // L: the window with our stone on the centre
  const unsigned empty = kAllCells & ~line & ~block;

  if (run_through_centre(line) >= kFiveLength) return {MAKES_FIVE, 0};

  const unsigned completions = four_segments(line, block).completions();
  if (std::popcount(completions) >= 2) return {OPEN_FOUR, static_cast<std::uint16_t>(completions)};
  if (completions != 0) {
    for (unsigned rest = empty & ~completions; rest != 0; rest &= rest - 1) {
      const unsigned e = rest & -rest;
      if (has_independent_fours(four_segments(line | e, block), kCentreBit | e))
        return {FOUR_PLUS, static_cast<std::uint16_t>(completions)};
    }
    return {FOUR, static_cast<std::uint16_t>(completions)};
  }

  unsigned open_four_fills = 0;
  unsigned first_ends = 0;
  for (unsigned rest = empty; rest != 0; rest &= rest - 1) {
    const unsigned e = rest & -rest;
    const unsigned ends = straight_open_four_ends(line | e, empty & ~e);
    if (ends == 0) continue;
    if (open_four_fills == 0) first_ends = ends;
    open_four_fills |= e;
  }
  if (open_four_fills != 0) {
    if (run_through_centre(line) == 3) {
      const unsigned cells = std::popcount(open_four_fills) >= 2 ? open_four_fills : open_four_fills | first_ends;
      return {OPEN_THREE, static_cast<std::uint16_t>(cells)};
    }
    const unsigned lowest = open_four_fills & -open_four_fills;
    return {SPLIT_THREE, static_cast<std::uint16_t>(lowest | first_ends)};
  }

  // Four-making fills, and for each its four-segments.
  unsigned makers = 0;
  FourSegments fours_of[kWindowCells];
  for (unsigned rest = empty; rest != 0; rest &= rest - 1) {
    const unsigned e = rest & -rest;
    const int k = std::countr_zero(e);
    fours_of[k] = four_segments(line | e, block);
    if (fours_of[k].count > 0) makers |= e;
  }
  for (unsigned left = makers & kLeftCells; left != 0; left &= left - 1) {
    const FourSegments& a = fours_of[std::countr_zero(left)];
    for (unsigned right = makers & kRightCells; right != 0; right &= right - 1) {
      const FourSegments& b = fours_of[std::countr_zero(right)];
      for (int i = 0; i < a.count; ++i)
        for (int j = 0; j < b.count; ++j) {
          if ((a.stones[i] & b.stones[j] & ~kCentreBit) != 0) continue;
          unsigned cells = makers;
          if ((block & (kLeftCells | kRightCells)) == 0) {
            const unsigned nearest_left = 1u << (31 - std::countl_zero(makers & kLeftCells));
            const unsigned right_side = makers & kRightCells;
            cells = nearest_left | (right_side & -right_side);
          }
          return {DOUBLE_CLOSED_THREE, static_cast<std::uint16_t>(cells)};
        }
    }
  }
  if (makers != 0) {
    for (int s = 0; s < kSegmentCount; ++s) {
      const unsigned seg = segment_cells(s);
      if ((seg & block) == 0 && std::popcount(line & seg) == 3)
        return {CLOSED_THREE, static_cast<std::uint16_t>(seg & empty)};
    }
  }
  return {NONE, 0};
}

namespace {

// For one colour the pattern code of an empty-centred window depends only on whether each of the
// eight other cells is empty, own or a blocker (opponent and wall alike). The builder therefore
// evaluates the rules once per such reduced window (3^8 of them) and spreads the result.
constexpr int kReducedClasses = 3;  // 0 empty, 1 own, 2 blocker
constexpr int kReducedCount = 6561; // 3^8
constexpr int kOwnClass = 1;
constexpr int kBlockClass = 2;

constexpr int reduced_class(Color cell, Color own) {
  if (cell == kEmpty) return 0;
  return cell == own ? kOwnClass : kBlockClass;
}

// Digit position of window cell k (k != 4) in a reduced index.
constexpr int reduced_digit(int k) { return k < kWindowCentre ? k : k - 1; }

constexpr std::array<int, kWindowCells> make_powers() {
  std::array<int, kWindowCells> powers{};
  int p = 1;
  for (int& v : powers) { v = p; p *= kReducedClasses; }
  return powers;
}
constexpr std::array<int, kWindowCells> kPow3 = make_powers();

struct ReducedShape {
  std::uint8_t code;
  std::uint16_t word;
};

std::vector<ReducedShape> build_reduced_shapes() {
  std::vector<ReducedShape> shapes(kReducedCount);
  for (int r = 0; r < kReducedCount; ++r) {
    unsigned own = 0;
    unsigned block = 0;
    for (int k = 0; k < kWindowCells; ++k) {
      if (k == kWindowCentre) continue;
      const int cls = r / kPow3[reduced_digit(k)] % kReducedClasses;
      if (cls == kOwnClass) own |= 1u << k;
      if (cls == kBlockClass) block |= 1u << k;
    }
    const Shape shape = empty_centre_shape(own, block);
    shapes[r] = {shape.code, pattern_word(shape.code, shape.cells)};
  }
  return shapes;
}

int reduced_index(std::uint32_t window, Color own) {
  int r = 0;
  for (int k = 0; k < kWindowCells; ++k)
    if (k != kWindowCentre) r += reduced_class(window_cell(window, k), own) * kPow3[reduced_digit(k)];
  return r;
}

// Segment scores of the stone value, for a segment with our stone counted on the centre.
constexpr int kOwnOnlyScore[kFiveLength + 1] = {0, 28, 23, 24, 25, 28};   // by own stones, none of theirs
constexpr int kCentreAloneScore[kFiveLength] = {0, 15, 16, 17, 18};        // by their stones, ours only the centre

int stone_value(std::uint32_t window, Color own) {
  const Color centre = window_cell(window, kWindowCentre);
  if (centre != kEmpty && centre != own) return 0;
  int value = 0;
  for (int s = 0; s < kSegmentCount; ++s) {
    int mine = 0;
    int theirs = 0;
    bool wall = false;
    for (int k = s; k < s + kFiveLength; ++k) {
      const Color cell = k == kWindowCentre ? own : window_cell(window, k);
      if (cell == kWall) wall = true;
      else if (cell == own) ++mine;
      else if (cell != kEmpty) ++theirs;
    }
    if (wall) continue;
    if (theirs == 0) value += kOwnOnlyScore[mine];
    else if (mine == 1) value += kCentreAloneScore[theirs];
  }
  return value;
}

unsigned own_cells(std::uint32_t window, Color own) {
  unsigned cells = 0;
  for (int k = 0; k < kWindowCells; ++k)
    if (window_cell(window, k) == own) cells |= 1u << k;
  return cells;
}

PatternEntry make_entry(std::uint32_t window, const std::vector<ReducedShape>& shapes) {
  const Color centre = window_cell(window, kWindowCentre);
  std::uint8_t codes[3];
  std::uint16_t words[3];
  for (Color own = kColor1; own <= kColor2; ++own) {
    if (centre == kEmpty) {
      const ReducedShape& shape = shapes[reduced_index(window, own)];
      codes[own] = shape.code;
      words[own] = shape.word;
    } else {
      const bool five = centre == own && run_through_centre(own_cells(window, own)) >= kFiveLength;
      codes[own] = five ? FIVE : OCCUPIED;
      words[own] = pattern_word(codes[own], 0);
    }
  }
  return PatternEntry{codes[kColor1],
                      codes[kColor2],
                      static_cast<std::uint8_t>(stone_value(window, kColor1)),
                      static_cast<std::uint8_t>(stone_value(window, kColor2)),
                      words[kColor1],
                      words[kColor2]};
}

// The update rule asks, for an empty cell k of a window whose centre just got a stone, whether
// some filling of the cells of k's own window that lie outside ours changes k's code or its
// pattern word for either colour. The word counts on its own: an open three keeps its code when a
// stone lands beyond one of its ends, yet its defence cells change, and an open four with three
// completions keeps its code when one is filled; with codes alone those entries would keep stale
// relation masks that point at occupied squares. For one colour that depends only on k, on whether our centre is own or a blocker for
// that colour, and on the reduced classes of the other cells the two windows share; the answer is
// tabulated once per (k, centre class, shared cells) and then read for every window.
struct CellInfluence {
  std::vector<int> shared;  // our window cells in k's window, except k and our centre
  std::vector<int> outside; // offsets (in k's window) of its cells that lie outside ours
  std::vector<std::uint8_t> changes[kReducedClasses];  // by centre class, indexed by shared classes
};

std::array<CellInfluence, kWindowCells> build_influences(const std::vector<ReducedShape>& shapes) {
  std::array<CellInfluence, kWindowCells> influences;
  for (int k = 0; k < kWindowCells; ++k) {
    if (k == kWindowCentre) continue;
    CellInfluence& inf = influences[k];
    // Cell j of k's window is our cell t = k - 4 + j; our centre is its cell 8 - k.
    for (int j = 0; j < kWindowCells; ++j) {
      const int t = k - kWindowCentre + j;
      if (j == kWindowCentre || t == kWindowCentre) continue;
      if (t < 0 || t >= kWindowCells) inf.outside.push_back(j);
      else inf.shared.push_back(t);
    }
    const int our_centre_digit = reduced_digit(kWindowCells - 1 - k);
    const int shared_count = static_cast<int>(inf.shared.size());
    const int outside_count = static_cast<int>(inf.outside.size());
    for (int centre_class : {kOwnClass, kBlockClass}) {
      std::vector<std::uint8_t>& changes = inf.changes[centre_class];
      changes.assign(kPow3[shared_count], 0);
      for (int a = 0; a < kPow3[shared_count]; ++a) {
        int base = 0;
        for (int i = 0; i < shared_count; ++i) {
          const int j = inf.shared[i] - k + kWindowCentre;
          base += a / kPow3[i] % kReducedClasses * kPow3[reduced_digit(j)];
        }
        for (int o = 0; o < kPow3[outside_count] && !changes[a]; ++o) {
          int r = base;
          for (int i = 0; i < outside_count; ++i) r += o / kPow3[i] % kReducedClasses * kPow3[reduced_digit(inf.outside[i])];
          const int with_stone = r + centre_class * kPow3[our_centre_digit];
          changes[a] = shapes[r].code != shapes[with_stone].code || shapes[r].word != shapes[with_stone].word;
        }
      }
    }
  }
  return influences;
}

std::uint16_t update_mask(std::uint32_t window, const std::array<CellInfluence, kWindowCells>& influences) {
  const Color centre = window_cell(window, kWindowCentre);
  if (centre == kEmpty || centre == kWall) return 0;
  std::uint16_t mask = 0;
  for (int k = 0; k < kWindowCells; ++k) {
    if (k == kWindowCentre || window_cell(window, k) != kEmpty) continue;
    const CellInfluence& inf = influences[k];
    for (Color own = kColor1; own <= kColor2; ++own) {
      int a = 0;
      for (std::size_t i = 0; i < inf.shared.size(); ++i)
        a += reduced_class(window_cell(window, inf.shared[i]), own) * kPow3[i];
      if (inf.changes[reduced_class(centre, own)][a]) {
        mask |= static_cast<std::uint16_t>(1u << k);
        break;
      }
    }
  }
  return mask;
}

// Numbers the four-cell groups of one side a line can show, in increasing order of their bits;
// -1 for the rest. `walls_low`: walls run in from cell 0 (the left side), else from cell 3.
std::array<int, 256> side_group_numbers(bool walls_low) {
  std::array<int, 256> number;
  int next = 0;
  for (unsigned g = 0; g < 256; ++g) {
    bool wall_seen = false, valid = true;
    for (int i = 0; i < 4; ++i) {
      const int k = walls_low ? 3 - i : i;  // walk from the inside out
      const bool wall = (g >> (2 * k) & 3) == kWall;
      if (wall_seen && !wall) valid = false;
      wall_seen = wall_seen || wall;
    }
    number[g] = valid ? next++ : -1;
  }
  return number;
}

void build_compact_tables() {
  const std::array<int, 256> left = side_group_numbers(true);
  const std::array<int, 256> right = side_group_numbers(false);
  constexpr std::uint32_t kCentreStride = kSideGroups;
  constexpr std::uint32_t kLeftStride = 3 * kSideGroups;
  CompactPatternTables& t = compact_tables;
  // Unreachable groups all point at window 0; no line ever shows them.
  for (unsigned g = 0; g < 256; ++g) t.left[g] = left[g] < 0 ? 0 : static_cast<std::uint32_t>(left[g]) * kLeftStride;
  for (unsigned cr = 0; cr < 1024; ++cr) {
    const unsigned centre = cr & 3;
    const int r = right[cr >> 2];
    t.centre_right[cr] = static_cast<std::uint16_t>(centre == kWall || r < 0 ? 0 : centre * kCentreStride + r);
  }
  for (std::uint32_t w = 0; w < kWindowCount; ++w) {
    const unsigned centre = w >> 8 & 3;
    if (left[w & 0xff] < 0 || right[w >> 10] < 0 || centre == kWall) continue;
    const std::uint32_t i = t.index(w);
    t.pattern[i] = pattern_table[w];
    t.update[i] = update_table[w];
  }
}

}  // namespace

void build_pattern_tables() {
  const std::vector<ReducedShape> shapes = build_reduced_shapes();
  for (std::uint32_t w = 0; w < kWindowCount; ++w) pattern_table[w] = make_entry(w, shapes);
  const std::array<CellInfluence, kWindowCells> influences = build_influences(shapes);
  for (std::uint32_t w = 0; w < kWindowCount; ++w) update_table[w] = update_mask(w, influences);
  build_compact_tables();
}

}  // namespace korvel
