#include "board/pattern_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace korvel {
namespace {

std::uint32_t window_of(const std::string& text) {
  std::uint32_t w = 0;
  for (int k = 0; k < kWindowCells; ++k) {
    const char c = text[k];
    const std::uint32_t cell = c == 'X' ? 1 : c == 'O' ? 2 : c == 'W' ? 3 : 0;
    w |= cell << (2 * k);
  }
  return w;
}

std::uint32_t swap_colours(std::uint32_t w) {
  std::uint32_t out = 0;
  for (int k = 0; k < kWindowCells; ++k) {
    std::uint32_t cell = window_cell(w, k);
    if (cell == 1 || cell == 2) cell = 3 - cell;
    out |= cell << (2 * k);
  }
  return out;
}

struct WindowCase {
  const char* window;
  int code1;
  std::vector<int> offsets;  // expected relation cells for colour 1; empty list when not checked
  bool check_offsets;
};

TEST(PatternTable, WorkedExamples) {
  const WindowCase cases[] = {
      {"XXXX.X...", MAKES_FIVE, {}, true},          // overline counts
      {".XXX.XX..", MAKES_FIVE, {}, true},          // filling XXX.XX makes six
      {"XXX...XXX", OPEN_FOUR, {-1, +1}, true},
      {".XXX.....", OPEN_FOUR, {-4, +1}, true},
      {"XXX..XX..", FOUR_PLUS, {-1}, true},
      {"X.XX.....", FOUR, {-3}, true},
      {"..XX.....", OPEN_THREE, {-3, +1}, true},
      {"O.XX.....", OPEN_THREE, {-3, +1, +2}, true},
      {".XX......", SPLIT_THREE, {-4, -1, +1}, true},
      {"X.X...X..", CLOSED_THREE, {}, false},      // the double four it can make shares stones
      {"XX...X..X", DOUBLE_CLOSED_THREE, {-1, +2}, true},
      {"OXX...X.X", DOUBLE_CLOSED_THREE, {-1, +1, +3}, true},
      {"XX...XXO.", CLOSED_THREE, {}, false},
      {".X.......", NONE, {}, true},
      {"....X....", OCCUPIED, {}, true},
      {"XXXXX....", FIVE, {}, true},
      {"....XXXXX", FIVE, {}, true},
      {"....W....", OCCUPIED, {}, true},
      {"XXXXO....", OCCUPIED, {}, true},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.window);
    const std::uint32_t w = window_of(c.window);
    const PatternEntry& e = pattern_table[w];
    EXPECT_EQ(e.code1, c.code1);
    EXPECT_EQ(e.word1 >> kLevelShift, level_code(c.code1));
    if (c.check_offsets) {
      unsigned expected = 0;
      for (int off : c.offsets) expected |= 1u << (off + 5);
      EXPECT_EQ(e.word1 & kRelationMaskBits, expected);
    }
    // Colour symmetry on the worked examples too.
    EXPECT_EQ(pattern_table[swap_colours(w)].code2, c.code1);
  }
}

TEST(PatternTable, StoneValuesAndUnsetEntry) {
  const PatternEntry empty = pattern_table[window_of(".........")];
  EXPECT_EQ(empty.value1, 140);
  EXPECT_EQ(empty.value2, 140);
  EXPECT_EQ(pattern_table[window_of("W...X...W")].value1, 84);
  EXPECT_EQ(pattern_table[window_of("....O....")].value1, 0);  // stored 0 when the centre is theirs
  // ".X..X....": the two segments starting at cells 0 and 1 hold both stones (23 each), the other
  // three hold the centre alone (28 each).
  EXPECT_EQ(pattern_table[window_of(".X..X....")].value1, 2 * 23 + 3 * 28);
  // The centre alone against four opponent stones in every segment: 18 each.
  EXPECT_EQ(pattern_table[window_of("OOOOXOOOO")].value1, 5 * 18);
  EXPECT_EQ(kUnsetEntry.code1, 1);
  EXPECT_EQ(kUnsetEntry.code2, 1);
}

// Walls on cells 0..3 leave only the segment of cells 4..8 wall-free, so each window scores
// exactly one segment: every count case of the segment score, for both colours.
TEST(PatternTable, StoneValueOfEverySegmentContent) {
  struct Case {
    const char* window;  // centre and the four cells beyond it; X is the colour being valued
    int value;
  };
  const Case cases[] = {
      {"WWWW.....", 28}, {"WWWWX....", 28},                     // our stone alone (counted on the centre)
      {"WWWW.X...", 23}, {"WWWW.X.X.", 24}, {"WWWW.XXX.", 25},  // 2, 3, 4 of ours
      {"WWWW.XXXX", 28}, {"WWWWXXXXX", 28},                     // 5 of ours, empty or held centre
      {"WWWW.O...", 15}, {"WWWW..O.O", 16}, {"WWWW.OOO.", 17},  // the centre alone against 1..3
      {"WWWW.OOOO", 18},                                        // ... and against 4
      {"WWWW.XO..", 0},  {"WWWW.OXXX", 0},                      // both colours beyond the centre
      {"WWWW....W", 0},  {"WWWWWWWWW", 0},                      // a wall in the segment
  };
  for (const Case& c : cases) {
    const std::uint32_t w = window_of(c.window);
    EXPECT_EQ(pattern_table[w].value1, c.value) << c.window;
    EXPECT_EQ(pattern_table[swap_colours(w)].value2, c.value) << c.window << " with the colours exchanged";
  }
}

TEST(UpdateTable, Examples) {
  EXPECT_EQ(update_table[window_of("....X....")], 0);  // a lone stone changes nothing
  EXPECT_EQ(update_table[window_of(".........")], 0);  // empty centre
  EXPECT_EQ(update_table[window_of("....W....")], 0);
  // Two stones: X.X around the gap at offset -1 (cell 3) and beyond.
  EXPECT_NE(update_table[window_of("..X.X....")] & (1u << 3), 0u);
  // O's open three at cell 2 (..OO. around it) keeps its code when X lands two cells away, but its
  // defence cells change: the cell is refreshed although no code changes.
  EXPECT_NE(update_table[window_of("OO..X....")] & (1u << 2), 0u);
  EXPECT_EQ(pattern_table[window_of("..OO.....")].code2, OPEN_THREE);
  EXPECT_EQ(pattern_table[window_of("..OO..X..")].code2, OPEN_THREE);
  EXPECT_NE(pattern_table[window_of("..OO.....")].word2, pattern_table[window_of("..OO..X..")].word2);
  for (std::uint32_t w = 0; w < kWindowCount; ++w) {
    ASSERT_LE(std::popcount(update_table[w]), 6) << w;
    ASSERT_EQ(update_table[w] & (1u << kWindowCentre), 0u);
  }
}

TEST(PatternTable, ColourSymmetryIsExact) {
  for (std::uint32_t w = 0; w < kWindowCount; ++w) {
    const PatternEntry& a = pattern_table[w];
    const PatternEntry& b = pattern_table[swap_colours(w)];
    ASSERT_EQ(a.code2, b.code1) << w;
    ASSERT_EQ(a.word2, b.word1) << w;
    if (window_cell(w, kWindowCentre) != kColor1) {
      ASSERT_EQ(a.value2, b.value1) << w;
    }
    ASSERT_EQ(update_table[w], update_table[swap_colours(w)]) << w;
  }
}

// ---- A slow, literal evaluation of the rules, written apart from the table builder. ----

struct Cells {
  int c[kWindowCells];
};

Cells cells_of(std::uint32_t w) {
  Cells cells;
  for (int k = 0; k < kWindowCells; ++k) cells.c[k] = window_cell(w, k);
  return cells;
}

int run_at_centre(const Cells& x, int own) {
  int run = 0;
  for (int k = 4; k >= 0 && x.c[k] == own; --k) ++run;
  for (int k = 5; k < 9 && x.c[k] == own; ++k) ++run;
  return run;
}

struct Seg {
  int completion;
  std::set<int> stones;
};

std::vector<Seg> fours_of(const Cells& x, int own) {
  std::vector<Seg> fours;
  for (int s = 0; s <= 4; ++s) {
    int mine = 0, empty_cell = -1;
    bool clean = true;
    std::set<int> stones;
    for (int k = s; k < s + 5; ++k) {
      if (x.c[k] == own) { ++mine; stones.insert(k); }
      else if (x.c[k] == 0) empty_cell = k;
      else clean = false;
    }
    if (clean && mine == 4) fours.push_back({empty_cell, stones});
  }
  return fours;
}

// Returns the ends of a straight open four through the centre, or {-1,-1}.
std::pair<int, int> open_four(const Cells& x, int own) {
  for (int s = 1; s <= 4; ++s) {
    bool four = true;
    for (int k = s; k < s + 4; ++k) four = four && x.c[k] == own;
    if (four && x.c[s - 1] == 0 && x.c[s + 4] == 0) return {s - 1, s + 4};
  }
  return {-1, -1};
}

struct Reference {
  int code;
  std::set<int> cells;
};

Reference reference_shape(std::uint32_t w, int own) {
  Cells x = cells_of(w);
  if (x.c[4] != 0) return {x.c[4] == own && run_at_centre(x, own) >= 5 ? FIVE : OCCUPIED, {}};
  x.c[4] = own;
  const int run = run_at_centre(x, own);
  if (run >= 5) return {MAKES_FIVE, {}};
  std::vector<int> empties;
  for (int k = 0; k < 9; ++k) if (x.c[k] == 0) empties.push_back(k);
  auto with = [&](int e) { Cells y = x; y.c[e] = own; return y; };

  std::set<int> completions;  // the run formulation
  for (int e : empties) if (run_at_centre(with(e), own) >= 5) completions.insert(e);
  if (completions.size() >= 2) return {OPEN_FOUR, completions};
  if (completions.size() == 1) {
    const int f = *completions.begin();
    for (int e : empties) {
      if (e == f) continue;
      const std::vector<Seg> fours = fours_of(with(e), own);
      for (const Seg& a : fours)
        for (const Seg& b : fours) {
          if (a.completion == b.completion) continue;
          bool independent = true;
          for (int s : a.stones) if (b.stones.count(s) && s != 4 && s != e) independent = false;
          if (independent) return {FOUR_PLUS, completions};
        }
    }
    return {FOUR, completions};
  }
  std::vector<int> open_fills;
  std::pair<int, int> first_ends{-1, -1};
  for (int e : empties) {
    const auto ends = open_four(with(e), own);
    if (ends.first < 0) continue;
    if (open_fills.empty()) first_ends = ends;
    open_fills.push_back(e);
  }
  if (!open_fills.empty()) {
    std::set<int> cells{open_fills[0], first_ends.first, first_ends.second};
    if (run == 3) {
      if (open_fills.size() >= 2) cells = std::set<int>(open_fills.begin(), open_fills.end());
      return {OPEN_THREE, cells};
    }
    return {SPLIT_THREE, cells};
  }
  std::vector<int> makers;
  for (int e : empties) if (!fours_of(with(e), own).empty()) makers.push_back(e);
  for (int a : makers)
    for (int b : makers) {
      if (!(a < 4 && b > 4)) continue;
      for (const Seg& fa : fours_of(with(a), own))
        for (const Seg& fb : fours_of(with(b), own)) {
          bool shared = false;
          for (int s : fa.stones) if (s != 4 && fb.stones.count(s)) shared = true;
          if (shared) continue;
          bool blocked = false;
          for (int k = 0; k < 9; ++k) if (x.c[k] != 0 && x.c[k] != own) blocked = true;
          std::set<int> cells(makers.begin(), makers.end());
          if (!blocked) {
            int left = -1, right = 99;
            for (int m : makers) {
              if (m < 4) left = std::max(left, m);
              if (m > 4) right = std::min(right, m);
            }
            cells = {left, right};
          }
          return {DOUBLE_CLOSED_THREE, cells};
        }
    }
  if (!makers.empty()) {
    for (int s = 0; s <= 4; ++s) {
      int mine = 0;
      bool clean = true;
      std::set<int> holes;
      for (int k = s; k < s + 5; ++k) {
        if (x.c[k] == own) ++mine;
        else if (x.c[k] == 0) holes.insert(k);
        else clean = false;
      }
      if (clean && mine == 3) return {CLOSED_THREE, holes};
    }
  }
  return {NONE, {}};
}

std::uint16_t word_of(const Reference& ref) {
  unsigned cells = 0;
  for (int k : ref.cells) cells |= 1u << k;
  return pattern_word(ref.code, cells);
}

TEST(PatternTable, MatchesLiteralRulesOnEveryWindow) {
  for (std::uint32_t w = 0; w < kWindowCount; ++w) {
    const PatternEntry& e = pattern_table[w];
    const Reference r1 = reference_shape(w, kColor1);
    ASSERT_EQ(e.code1, r1.code) << w;
    ASSERT_EQ(e.word1, word_of(r1)) << w;
  }
}

// The update rule by brute force: every filling of the cells beyond the window (all four cell
// codes), read back from the table itself. A cell is refreshed when its code or its pattern word
// can change for either colour.
std::uint16_t reference_update_mask(std::uint32_t w) {
  const int centre = window_cell(w, 4);
  if (centre == 0 || centre == 3) return 0;
  std::uint16_t mask = 0;
  for (int k = 0; k < 9; ++k) {
    if (k == 4 || window_cell(w, k) != 0) continue;
    const int d = std::abs(k - 4);
    bool changes = false;
    for (int fill = 0; fill < (1 << (2 * d)); ++fill) {
      std::uint32_t with_stone = 0;
      int outside = 0;
      for (int j = 0; j < 9; ++j) {
        const int t = k - 4 + j;
        std::uint32_t cell;
        if (t < 0 || t > 8) cell = (fill >> (2 * outside++)) & 3;
        else cell = window_cell(w, t);
        with_stone |= cell << (2 * j);
      }
      const std::uint32_t centre_slot = 2u * static_cast<unsigned>(8 - k);
      const std::uint32_t without = with_stone & ~(3u << centre_slot);
      const PatternEntry& a = pattern_table[with_stone];
      const PatternEntry& b = pattern_table[without];
      changes = changes || a.code1 != b.code1 || a.code2 != b.code2 || a.word1 != b.word1 || a.word2 != b.word2;
    }
    if (changes) mask |= static_cast<std::uint16_t>(1u << k);
  }
  return mask;
}

TEST(UpdateTable, MatchesBruteForceOnRandomWindows) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 40000; ++i) {
    std::uint32_t w = rng() & kWindowMask;
    w = (w & ~(3u << 8)) | ((1u + rng() % 2) << 8);  // a stone on the centre
    if (i % 2 == 0) w &= (rng() & rng() & kWindowMask) | (3u << 8);  // sparser windows, more empties
    ASSERT_EQ(update_table[w], reference_update_mask(w)) << w;
  }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// A window a line can show: walls run in from the ends only, and the centre is never a wall.
bool reachable(std::uint32_t w) {
  if (window_cell(w, kWindowCentre) == kWall) return false;
  for (int k = 1; k < kWindowCentre; ++k)
    if (window_cell(w, k) == kWall && window_cell(w, k - 1) != kWall) return false;
  for (int k = kWindowCentre + 1; k < kWindowCells - 1; ++k)
    if (window_cell(w, k) == kWall && window_cell(w, k + 1) != kWall) return false;
  return true;
}

// The compact copies the board reads must give exactly the full tables' entries, one slot per
// reachable window, and the numbering must use every slot.
TEST(PatternTable, CompactCopiesMatchTheFullTablesOnEveryReachableWindow) {
  build_pattern_tables();
  std::vector<std::uint32_t> owner(kCompactWindowCount, kWindowCount);
  std::uint32_t count = 0;
  for (std::uint32_t w = 0; w < kWindowCount; ++w) {
    if (!reachable(w)) continue;
    ++count;
    const std::uint32_t i = compact_tables.index(w);
    ASSERT_LT(i, kCompactWindowCount);
    ASSERT_EQ(owner[i], kWindowCount) << "windows " << owner[i] << " and " << w << " share slot " << i;
    owner[i] = w;
    ASSERT_EQ(compact_tables.pattern[i], pattern_table[w]) << w;
    ASSERT_EQ(compact_tables.update[i], update_table[w]) << w;
  }
  EXPECT_EQ(count, kCompactWindowCount);
}

}  // namespace
}  // namespace korvel
