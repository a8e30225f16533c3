/*
 * Checks the built-in list of benchmark positions as plain text, without setting any of it up on a
 * board. A text describes 20 by 20 squares in 800 characters, two per square: a blank, then the
 * mark. The tests go from coarse to fine: the format of each text, then the mark totals of all 39,
 * then the whole diagrams of the first two and single details of positions 14 and 25. Each test
 * fetches the list itself, so none depends on another having run.
 */
#include "bench/benchmark_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {
namespace {

// Mark totals of one text; first_marks counts '!' and second_marks counts '?'. The defaulted
// comparison covers all four fields, so a single EXPECT_EQ checks them together.
struct MarkCounts {
  int x;
  int o;
  int first_marks;
  int second_marks;
  bool operator==(const MarkCounts&) const = default;
};

MarkCounts count_marks(const std::string& text) {
  auto count = [&](char mark) {
    return static_cast<int>(std::count(text.begin(), text.end(), mark));
  };
  return {count('X'), count('O'), count('!'), count('?')};
}

// Builds an empty diagram and writes the given rows, each printed as 20 marks separated by blanks;
// in the text every mark has a blank before it, so a row starts one blank earlier.
std::string diagram_with_rows(const std::vector<std::pair<int, std::string>>& rows) {
  std::string text;
  for (int i = 0; i < kDiagramBoardSize * kDiagramBoardSize; ++i) text += " .";
  for (const auto& [row, cells] : rows) {
    // A full row is 39 characters, 20 marks and 19 blanks, so with the added blank exactly 40 are
    // replaced and the text keeps its length. Row 8, for example, starts at offset 2 × 20 × 8 =
    // 320.
    text.replace(2 * kDiagramBoardSize * row, cells.size() + 1, " " + cells);
  }
  return text;
}

TEST(BenchmarkPositions, ThirtyNineTwentyByTwentyTextsOfBlankAndMarkPairs) {
  auto positions = benchmark_positions();
  ASSERT_EQ(positions.size(), 39u);
  for (std::size_t p = 0; p < positions.size(); ++p) {
    const std::string& text = positions[p];
    // Fatal, because the loop below reads text[i + 1] and relies on an even length.
    ASSERT_EQ(text.size(), 800u) << "position " << p + 1;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      EXPECT_EQ(text[i], ' ') << "position " << p + 1 << " offset " << i;
      EXPECT_NE(std::string_view(".XO!?").find(text[i + 1]), std::string_view::npos)
          << "position " << p + 1 << " offset " << i + 1;
    }
  }
}

TEST(BenchmarkPositions, MarkCountsMatchThePositionList) {
  // Counted from the published list of stones and marks, independently of the table in the code.
  constexpr std::array<MarkCounts, 39> expected{{
      {3, 4, 2, 0},  // 1
      {9, 10, 4, 0},  // 2
      {10, 10, 4, 0},  // 3
      {10, 9, 2, 0},  // 4
      {6, 7, 3, 0},  // 5
      {9, 14, 3, 0},  // 6
      {5, 6, 1, 0},  // 7
      {5, 5, 2, 0},  // 8
      {14, 14, 2, 0},  // 9
      {11, 11, 1, 0},  // 10
      {8, 8, 2, 0},  // 11
      {5, 6, 1, 0},  // 12
      {16, 16, 5, 0},  // 13
      {16, 16, 2, 0},  // 14
      {10, 11, 2, 0},  // 15
      {3, 4, 2, 0},  // 16
      {11, 11, 2, 0},  // 17
      {10, 11, 0, 0},  // 18
      {27, 27, 0, 0},  // 19
      {7, 8, 1, 0},  // 20
      {17, 18, 2, 0},  // 21
      {4, 4, 0, 0},  // 22
      {19, 20, 2, 0},  // 23
      {9, 10, 1, 0},  // 24
      {10, 11, 0, 1},  // 25
      {10, 10, 3, 0},  // 26
      {11, 12, 1, 0},  // 27
      {33, 34, 0, 1},  // 28
      {13, 14, 2, 0},  // 29
      {3, 3, 3, 0},  // 30
      {6, 7, 1, 1},  // 31
      {7, 7, 2, 0},  // 32
      {3, 3, 5, 0},  // 33
      {4, 4, 3, 0},  // 34
      {5, 5, 1, 0},  // 35
      {10, 10, 1, 0},  // 36
      {14, 15, 2, 0},  // 37
      {11, 12, 0, 0},  // 38
      {27, 27, 3, 0},  // 39
  }};
  auto positions = benchmark_positions();
  ASSERT_EQ(positions.size(), expected.size());
  for (std::size_t p = 0; p < expected.size(); ++p) {
    MarkCounts got = count_marks(positions[p]);
    EXPECT_EQ(got, expected[p]) << "position " << p + 1 << ": X " << got.x << " O " << got.o
                                << " ! " << got.first_marks << " ? " << got.second_marks;
  }
}

TEST(BenchmarkPositions, FirstTwoMatchTheirFullDiagramsCellByCell) {
  // Totals cannot notice a stone on the wrong square; this comparison does. The first diagram has
  // three X, four O and two '!', which is also the {3, 4, 2, 0} expected for position 1 above.
  std::string first = diagram_with_rows({
      {8, ". . . . . . . O . X . . . . . . . . . ."},
      {9, ". . . . . . . X X . . . . . . . . . . ."},
      {10, ". . . . . . ! O O O ! . . . . . . . . ."},
  });
  std::string second = diagram_with_rows({
      {5, ". . . . . ! . . . . . . . . . . . . . ."},
      {6, ". . . . . ! O O . . . . . . . . . . . ."},
      {7, ". . . . . X X O X . . . . . . . . . . ."},
      {8, ". . . . . X O O O X . . . . . . . . . ."},
      {9, ". . . . . X O X . X . . . . . . . . . ."},
      {10, ". . . . ! O O O ! . . . . . . . . . . ."},
      {11, ". . . . . . X . . . . . . . . . . . . ."},
  });
  auto positions = benchmark_positions();
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions[0], first);
  EXPECT_EQ(positions[1], second);
}

TEST(BenchmarkPositions, AnnotatedAndQuestionMarkedPositionsLoadPlainly) {
  auto positions = benchmark_positions();
  // Positions are numbered from 1 but indexed from 0, so 14 is positions[13] and 25 is
  // positions[24]; the size must hold before either is read.
  ASSERT_EQ(positions.size(), 39u);
  // Position 14's digit and letter annotations are empty squares: only its 32 stones remain.
  MarkCounts fourteen = count_marks(positions[13]);
  EXPECT_EQ(fourteen.x, 16);
  EXPECT_EQ(fourteen.o, 16);
  MarkCounts twenty_five = count_marks(positions[24]);
  EXPECT_EQ(twenty_five.second_marks, 1);
  // That is square 20 × 13 + 11 = 271, whose mark follows its blank at offset 543.
  EXPECT_EQ(twenty_five.first_marks, 0);
  // The '?' sits at diagram row 13, column 11.
  EXPECT_EQ(positions[24][2 * (20 * 13 + 11) + 1], '?');
}

}  // namespace
}  // namespace korvel
