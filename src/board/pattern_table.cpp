#include "board/pattern_table.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel {

alignas(64) PatternEntry pattern_table[kWindowCount];
alignas(64) std::uint16_t update_table[kWindowCount];
alignas(64) CompactPatternTables compact_tables;

namespace {

constexpr int kFiveLength = 5;
constexpr int kSegmentCount = 5;  // five-cell segments that contain the centre

// How one colour's lines are read: whether only exactly five wins, and whether the shapes that
// are forbidden in a single line (overline, two fours) get their own codes.
struct LineRule {
  bool exact;
  bool marks_forbidden;
};

constexpr LineRule line_rule(FiveRule rule) {
  switch (rule) {
    case FiveRule::exactly_five: return {true, false};
    case FiveRule::exactly_five_forbidden: return {true, true};
    default: return {false, false};
  }
}

// A window of Cells cells centred on the cell whose shape is asked for. The freestyle tables read
// nine cells: a five through the centre lies within four cells of it. The exact rules read two
// more, since whether a five is exact depends on the cells just beyond it. Cells are given as
// masks, bit k = window cell k.
template <int Cells>
struct Shapes {
  static constexpr int kCentre = Cells / 2;
  static constexpr unsigned kCentreBit = 1u << kCentre;
  static constexpr unsigned kAllCells = (1u << Cells) - 1;
  static constexpr unsigned kLeftCells = kCentreBit - 1;
  static constexpr unsigned kRightCells = kAllCells & ~(kCentreBit | kLeftCells);
  static constexpr int kFirstSegment = kCentre - (kFiveLength - 1);
  // Relation masks count offsets -5..5 whatever the window.
  static constexpr int kRelationShift = kFiveLength - kCentre;

  LineRule rule;

  static constexpr unsigned segment_cells(int s) { return 0x1fu << s; }
  static bool own_at(unsigned line, int k) { return k >= 0 && k < Cells && (line >> k & 1); }

  // Cells s..s+4 are all own, and under an exact rule neither cell beyond them is.
  bool five_at(unsigned line, int s) const {
    const unsigned seg = segment_cells(s);
    if ((line & seg) != seg) return false;
    return !rule.exact || (!own_at(line, s - 1) && !own_at(line, s + kFiveLength));
  }

  bool makes_five(unsigned line) const {
    for (int s = kFirstSegment; s <= kCentre; ++s)
      if (five_at(line, s)) return true;
    return false;
  }

  static int run_through_centre(unsigned own) {
    int run = 1;
    for (int k = kCentre - 1; k >= 0 && (own >> k & 1); --k) ++run;
    for (int k = kCentre + 1; k < Cells && (own >> k & 1); ++k) ++run;
    return run;
  }

  // The clean five-segments through the centre that hold exactly four own stones and that one
  // more stone turns into a five: their empty cell (the completion) and their stone set.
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

  FourSegments four_segments(unsigned own, unsigned block) const {
    FourSegments fours;
    for (int s = kFirstSegment; s <= kCentre; ++s) {
      const unsigned seg = segment_cells(s);
      if ((seg & block) != 0 || std::popcount(own & seg) != 4) continue;
      const unsigned completion = seg & ~own;
      if (rule.exact && !five_at(own | completion, s)) continue;
      fours.completion[fours.count] = completion;
      fours.stones[fours.count] = seg & own;
      ++fours.count;
    }
    return fours;
  }

  // Two four-segments with different completions sharing no stone outside `shared`.
  static bool has_independent_fours(const FourSegments& fours, unsigned shared) {
    for (int i = 0; i < fours.count; ++i)
      for (int j = i + 1; j < fours.count; ++j)
        if (fours.completion[i] != fours.completion[j] && (fours.stones[i] & fours.stones[j] & ~shared) == 0)
          return true;
    return false;
  }

  // Two fours that are not one straight four: different completions and different stones.
  static bool has_two_fours(const FourSegments& fours) {
    for (int i = 0; i < fours.count; ++i)
      for (int j = i + 1; j < fours.count; ++j)
        if (fours.completion[i] != fours.completion[j] && fours.stones[i] != fours.stones[j]) return true;
    return false;
  }

  // Four consecutive own cells containing the centre with both neighbours empty and each of them
  // completing a five: returns the two neighbours (the end cells), or 0.
  unsigned straight_open_four_ends(unsigned own, unsigned empty) const {
    for (int s = kCentre - 3; s <= kCentre; ++s) {
      const unsigned four = 0xfu << s;
      const unsigned low = 1u << (s - 1);
      const unsigned high = 1u << (s + 4);
      if ((own & four) != four || (empty & (low | high)) != (low | high)) continue;
      if (rule.exact && (!five_at(own | low, s - 1) || !five_at(own | high, s))) continue;
      return low | high;
    }
    return 0;
  }

  // The empty cells where one more own stone makes a straight four through the centre stone.
  unsigned straight_four_fills(unsigned line, unsigned block) const {
    const unsigned empty = kAllCells & ~line & ~block;
    unsigned fills = 0;
    for (unsigned rest = empty; rest != 0; rest &= rest - 1) {
      const unsigned e = rest & -rest;
      if (straight_open_four_ends(line | e, empty & ~e) != 0) fills |= e;
    }
    return fills;
  }

  Shape empty_centre_shape(unsigned own, unsigned block) const {
    own &= ~kCentreBit;
    const unsigned line = own | kCentreBit;  // L: the window with our stone on the centre
    const unsigned empty = kAllCells & ~line & ~block;

    if (makes_five(line)) return {MAKES_FIVE, 0};
    if (rule.marks_forbidden && run_through_centre(line) > kFiveLength) return {OVERLINE, 0};

    const FourSegments line_fours = four_segments(line, block);
    const unsigned completions = line_fours.completions();
    if (rule.marks_forbidden && has_two_fours(line_fours)) return {DOUBLE_FOUR, static_cast<std::uint16_t>(completions)};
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
    FourSegments fours_of[Cells];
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
      for (int s = kFirstSegment; s <= kCentre; ++s) {
        const unsigned seg = segment_cells(s);
        if ((seg & block) != 0 || std::popcount(line & seg) != 3) continue;
        // Under an exact rule a segment whose five would run on into an own stone makes none.
        if (rule.exact && (own_at(line, s - 1) || own_at(line, s + kFiveLength))) continue;
        return {CLOSED_THREE, static_cast<std::uint16_t>(seg & empty)};
      }
    }
    return {NONE, 0};
  }

  static std::uint16_t word(int code, unsigned cells) {
    return static_cast<std::uint16_t>(((cells << kRelationShift) & kRelationMaskBits) | (level_code(code) << kLevelShift));
  }

  // For one colour the code of an empty-centred window depends only on whether each of the other
  // cells is empty, own or a blocker (opponent and wall alike). The builder therefore evaluates
  // the rules once per such reduced window and spreads the result.
  static constexpr int kReducedClasses = 3;  // 0 empty, 1 own, 2 blocker
  static constexpr int kOwnClass = 1;
  static constexpr int kBlockClass = 2;

  static constexpr std::array<int, Cells + 1> make_powers() {
    std::array<int, Cells + 1> powers{};
    int p = 1;
    for (int& v : powers) { v = p; p *= kReducedClasses; }
    return powers;
  }
  static constexpr std::array<int, Cells + 1> kPow3 = make_powers();
  static constexpr int kReducedCount = kPow3[Cells - 1];

  static constexpr int reduced_class(Color cell, Color own) {
    if (cell == kEmpty) return 0;
    return cell == own ? kOwnClass : kBlockClass;
  }
  // Digit position of window cell k (k != centre) in a reduced index.
  static constexpr int reduced_digit(int k) { return k < kCentre ? k : k - 1; }

  struct ReducedShape {
    std::uint8_t code;
    std::uint16_t word;
  };

  std::vector<ReducedShape> build_reduced_shapes() const {
    std::vector<ReducedShape> shapes(kReducedCount);
    for (int r = 0; r < kReducedCount; ++r) {
      unsigned own = 0;
      unsigned block = 0;
      for (int k = 0; k < Cells; ++k) {
        if (k == kCentre) continue;
        const int cls = r / kPow3[reduced_digit(k)] % kReducedClasses;
        if (cls == kOwnClass) own |= 1u << k;
        if (cls == kBlockClass) block |= 1u << k;
      }
      const Shape shape = empty_centre_shape(own, block);
      shapes[r] = {shape.code, word(shape.code, shape.cells)};
    }
    return shapes;
  }

  static int reduced_index(std::uint32_t window, Color own) {
    int r = 0;
    for (int k = 0; k < Cells; ++k)
      if (k != kCentre) r += reduced_class(window_cell(window, k), own) * kPow3[reduced_digit(k)];
    return r;
  }

  static unsigned cells_of(std::uint32_t window, Color c) {
    unsigned cells = 0;
    for (int k = 0; k < Cells; ++k)
      if (window_cell(window, k) == c) cells |= 1u << k;
    return cells;
  }

  // Whether the stone on the centre stands in a five under this rule.
  bool centre_five(std::uint32_t window, Color own) const {
    const unsigned cells = cells_of(window, own);
    if (!rule.exact) return run_through_centre(cells) >= kFiveLength;
    for (int s = kFirstSegment; s <= kCentre; ++s)
      if (five_at(cells, s)) return true;
    return false;
  }

  // Segment scores of the stone value, for a segment with our stone counted on the centre.
  static constexpr int kOwnOnlyScore[kFiveLength + 1] = {0, 28, 23, 24, 25, 28};  // by own stones, none of theirs
  static constexpr int kCentreAloneScore[kFiveLength] = {0, 15, 16, 17, 18};       // by their stones, ours only the centre

  int stone_value(std::uint32_t window, Color own) const {
    const Color centre = window_cell(window, kCentre);
    if (centre != kEmpty && centre != own) return 0;
    int value = 0;
    for (int s = kFirstSegment; s <= kCentre; ++s) {
      int mine = 0;
      int theirs = 0;
      bool wall = false;
      for (int k = s; k < s + kFiveLength; ++k) {
        const Color cell = k == kCentre ? own : window_cell(window, k);
        if (cell == kWall) wall = true;
        else if (cell == own) ++mine;
        else if (cell != kEmpty) ++theirs;
      }
      if (wall) continue;
      // A segment that can only grow into six or more is worth nothing where only five wins.
      if (rule.exact && theirs == 0 &&
          ((s > 0 && window_cell(window, s - 1) == own) ||
           (s + kFiveLength < Cells && window_cell(window, s + kFiveLength) == own)))
        continue;
      if (theirs == 0) value += kOwnOnlyScore[mine];
      else if (mine == 1) value += kCentreAloneScore[theirs];
    }
    return value;
  }
};

// The shapes of both colours, each read under its own rule.
template <int Cells>
struct EntryBuilder {
  using S = Shapes<Cells>;
  static constexpr int kCentre = S::kCentre;
  S shapes[3];
  std::vector<typename S::ReducedShape> reduced[3];

  EntryBuilder(FiveRule rule1, FiveRule rule2) {
    shapes[kColor1] = S{line_rule(rule1)};
    shapes[kColor2] = S{line_rule(rule2)};
    reduced[kColor1] = shapes[kColor1].build_reduced_shapes();
    // Colour 2's shapes are colour 1's whenever both follow one rule.
    reduced[kColor2] = rule1 == rule2 ? reduced[kColor1] : shapes[kColor2].build_reduced_shapes();
  }

  PatternEntry entry(std::uint32_t window) const {
    const Color centre = window_cell(window, kCentre);
    std::uint8_t codes[3];
    std::uint16_t words[3];
    for (Color own = kColor1; own <= kColor2; ++own) {
      if (centre == kEmpty) {
        const auto& shape = reduced[own][S::reduced_index(window, own)];
        codes[own] = shape.code;
        words[own] = shape.word;
      } else {
        codes[own] = centre == own && shapes[own].centre_five(window, own) ? FIVE : OCCUPIED;
        words[own] = S::word(codes[own], 0);
      }
    }
    return PatternEntry{codes[kColor1],
                        codes[kColor2],
                        static_cast<std::uint8_t>(shapes[kColor1].stone_value(window, kColor1)),
                        static_cast<std::uint8_t>(shapes[kColor2].stone_value(window, kColor2)),
                        words[kColor1],
                        words[kColor2]};
  }

  // The update rule asks, for an empty cell k of a window whose centre just got a stone, whether
  // some filling of the cells of k's own window that lie outside ours changes k's code or its
  // pattern word for either colour. The word counts on its own: an open three keeps its code when
  // a stone lands beyond one of its ends, yet its defence cells change, and an open four with
  // three completions keeps its code when one is filled; with codes alone those entries would
  // keep stale relation masks that point at occupied squares. For one colour that depends only on
  // k, on whether our centre is own or a blocker for that colour, and on the reduced classes of
  // the other cells the two windows share; the answer is tabulated once per (k, centre class,
  // shared cells) and then read for every window.
  struct CellInfluence {
    std::vector<int> shared;   // our window cells in k's window, except k and our centre
    std::vector<int> outside;  // offsets (in k's window) of its cells that lie outside ours
    std::vector<std::uint8_t> changes[3][S::kReducedClasses];  // by colour and centre class, indexed by shared classes
  };
  std::array<CellInfluence, Cells> influences;

  void build_influences() {
    for (int k = 0; k < Cells; ++k) {
      if (k == kCentre) continue;
      CellInfluence& inf = influences[k];
      // Cell j of k's window is our cell t = k - centre + j; our centre is its cell 2 centre - k.
      for (int j = 0; j < Cells; ++j) {
        const int t = k - kCentre + j;
        if (j == kCentre || t == kCentre) continue;
        if (t < 0 || t >= Cells) inf.outside.push_back(j);
        else inf.shared.push_back(t);
      }
      const int our_centre_digit = S::reduced_digit(Cells - 1 - k);
      const int shared_count = static_cast<int>(inf.shared.size());
      const int outside_count = static_cast<int>(inf.outside.size());
      for (Color own = kColor1; own <= kColor2; ++own) {
        const auto& shapes_of = reduced[own];
        for (int centre_class : {S::kOwnClass, S::kBlockClass}) {
          std::vector<std::uint8_t>& changes = inf.changes[own][centre_class];
          changes.assign(S::kPow3[shared_count], 0);
          for (int a = 0; a < S::kPow3[shared_count]; ++a) {
            int base = 0;
            for (int i = 0; i < shared_count; ++i) {
              const int j = inf.shared[i] - k + kCentre;
              base += a / S::kPow3[i] % S::kReducedClasses * S::kPow3[S::reduced_digit(j)];
            }
            for (int o = 0; o < S::kPow3[outside_count] && !changes[a]; ++o) {
              int r = base;
              for (int i = 0; i < outside_count; ++i)
                r += o / S::kPow3[i] % S::kReducedClasses * S::kPow3[S::reduced_digit(inf.outside[i])];
              const int with_stone = r + centre_class * S::kPow3[our_centre_digit];
              changes[a] = shapes_of[r].code != shapes_of[with_stone].code || shapes_of[r].word != shapes_of[with_stone].word;
            }
          }
        }
      }
    }
  }

  std::uint16_t update_mask(std::uint32_t window) const {
    const Color centre = window_cell(window, kCentre);
    if (centre == kEmpty || centre == kWall) return 0;
    std::uint16_t mask = 0;
    for (int k = 0; k < Cells; ++k) {
      if (k == kCentre || window_cell(window, k) != kEmpty) continue;
      const CellInfluence& inf = influences[k];
      for (Color own = kColor1; own <= kColor2; ++own) {
        int a = 0;
        for (std::size_t i = 0; i < inf.shared.size(); ++i)
          a += S::reduced_class(window_cell(window, inf.shared[i]), own) * S::kPow3[i];
        if (inf.changes[own][S::reduced_class(centre, own)][a]) {
          mask |= static_cast<std::uint16_t>(1u << k);
          break;
        }
      }
    }
    return mask;
  }
};

// Numbers the groups of `cells` cells on one side of the window that a line can show (walls only
// run in from the outer end), in increasing order of their bits; -1 for the rest. `walls_low`:
// walls run in from cell 0 (the left side), else from the highest cell.
std::vector<int> side_group_numbers(int cells, bool walls_low) {
  std::vector<int> number(1u << (2 * cells));
  int next = 0;
  for (unsigned g = 0; g < number.size(); ++g) {
    bool wall_seen = false, valid = true;
    for (int i = 0; i < cells; ++i) {
      const int k = walls_low ? cells - 1 - i : i;  // walk from the inside out
      const bool wall = (g >> (2 * k) & 3) == kWall;
      if (wall_seen && !wall) valid = false;
      wall_seen = wall_seen || wall;
    }
    number[g] = valid ? next++ : -1;
  }
  return number;
}

void build_compact_tables() {
  const std::vector<int> left = side_group_numbers(4, true);
  const std::vector<int> right = side_group_numbers(4, false);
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

constexpr int kWideSideCells = 5;

std::unique_ptr<WidePatternTables> build_wide_tables(FiveRule rule1, FiveRule rule2) {
  auto t = std::make_unique<WidePatternTables>();
  const std::vector<int> left = side_group_numbers(kWideSideCells, true);
  const std::vector<int> right = side_group_numbers(kWideSideCells, false);
  std::vector<unsigned> left_group(kWideSideGroups), right_group(kWideSideGroups);
  constexpr std::uint32_t kLeftStride = 3 * kWideSideGroups;
  for (unsigned g = 0; g < left.size(); ++g) {
    t->left[g] = left[g] < 0 ? 0 : static_cast<std::uint32_t>(left[g]) * kLeftStride;
    if (left[g] >= 0) left_group[left[g]] = g;
    if (right[g] >= 0) right_group[right[g]] = g;
  }
  for (unsigned cr = 0; cr < 4096; ++cr) {
    const unsigned centre = cr & 3;
    const int r = right[cr >> 2];
    t->centre_right[cr] = static_cast<std::uint16_t>(centre == kWall || r < 0 ? 0 : centre * kWideSideGroups + r);
  }
  EntryBuilder<kWideWindowCells> builder(rule1, rule2);
  builder.build_influences();
  for (std::uint32_t l = 0; l < kWideSideGroups; ++l)
    for (std::uint32_t centre = 0; centre < 3; ++centre)
      for (std::uint32_t r = 0; r < kWideSideGroups; ++r) {
        const std::uint32_t w = left_group[l] | centre << 10 | right_group[r] << 12;
        const std::uint32_t i = t->index(w);
        t->pattern[i] = builder.entry(w);
        t->update[i] = builder.update_mask(w);
      }
  return t;
}

constexpr int kFiveRuleCount = 3;

}  // namespace

Shape empty_centre_shape(unsigned own, unsigned block) {
  return Shapes<kWindowCells>{line_rule(FiveRule::five_or_more)}.empty_centre_shape(own, block);
}

void build_pattern_tables() {
  EntryBuilder<kWindowCells> builder(FiveRule::five_or_more, FiveRule::five_or_more);
  for (std::uint32_t w = 0; w < kWindowCount; ++w) pattern_table[w] = builder.entry(w);
  builder.build_influences();
  for (std::uint32_t w = 0; w < kWindowCount; ++w) update_table[w] = builder.update_mask(w);
  build_compact_tables();
}

namespace {

std::atomic<int> wide_tables_built{0};

}  // namespace

const WidePatternTables& wide_pattern_tables(FiveRule rule1, FiveRule rule2) {
  static std::once_flag built[kFiveRuleCount][kFiveRuleCount];
  static std::unique_ptr<WidePatternTables> tables[kFiveRuleCount][kFiveRuleCount];
  const int a = static_cast<int>(rule1);
  const int b = static_cast<int>(rule2);
  std::call_once(built[a][b], [&] {
    tables[a][b] = build_wide_tables(rule1, rule2);
    ++wide_tables_built;
  });
  return *tables[a][b];
}

std::uint64_t wide_pattern_tables_bytes() { return wide_tables_built.load() * sizeof(WidePatternTables); }

unsigned straight_four_fills(std::uint32_t window, Color own) {
  using S = Shapes<kWideWindowCells>;
  const S shapes{line_rule(FiveRule::exactly_five)};
  const unsigned line = S::cells_of(window, own) | S::kCentreBit;
  const unsigned empty = S::cells_of(window, kEmpty) & ~S::kCentreBit;
  return shapes.straight_four_fills(line, S::kAllCells & ~line & ~empty);
}

}  // namespace korvel
