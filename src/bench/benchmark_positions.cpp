/*
 * Turns compact coordinate lists into the board texts the benchmark searches. The lists are
 * expanded at compile time into fixed character arrays, two characters per cell, so mistakes in
 * the table show up as build errors. At run time the first call of benchmark_positions copies
 * these arrays into strings, and later calls hand out a view of the same strings. A diagram has no
 * line breaks: a cell's row and column follow from its offset alone.
 */
#include "bench/benchmark_positions.h"

#include <array>
#include <string_view>

namespace korvel {
namespace {

// Each position lists the cells that are not '.', as "row,column" pairs separated by blanks:
// X and O stones, then the squares marked '!' (colour 1) and '?' (colour 2). Writing the marks
// as lists keeps a diagram reviewable against its move list; a full 20 x 20 picture hides a
// misplaced stone among 400 dots.
struct PositionMarks {
  // Rows and columns count from 0. A list left out of an entry stays empty and places nothing, as
  // with the marks of position 18.
  std::string_view x = {};
  std::string_view o = {};
  std::string_view first_marks = {};
  std::string_view second_marks = {};
};

// The entries must match kBenchmarkPositionCount: one too many does not compile, but a missing one
// would be filled with empty lists and become an empty board without any error. Changing or adding
// an entry also changes the total node count, so totals from before and after cannot be compared.
// A long list is continued in a second literal, and since the compiler joins the two with nothing
// between them, the first must end in a blank.
constexpr std::array<PositionMarks, kBenchmarkPositionCount> kPositionMarks{{
    // 1
    {.x = "8,9 9,7 9,8",
     .o = "8,7 10,7 10,8 10,9",
     .first_marks = "10,6 10,10"},
    // 2
    {.x = "7,5 7,6 7,8 8,5 8,9 9,5 9,7 9,9 11,6",
     .o = "6,6 6,7 7,7 8,6 8,7 8,8 9,6 10,5 10,6 10,7",
     .first_marks = "5,5 6,5 10,4 10,8"},
    // 3
    {.x = "6,6 6,7 7,7 8,6 8,7 8,8 9,6 10,5 10,6 10,7",
     .o = "7,5 7,6 7,8 8,5 8,9 9,5 9,7 9,9 10,8 11,6",
     .first_marks = "4,4 4,7 6,5 6,8"},
    // 4
    {.x = "6,6 6,7 7,7 8,6 8,7 8,8 9,6 10,5 10,6 10,7",
     .o = "7,5 7,6 7,8 8,5 8,9 9,7 9,9 10,4 11,6",
     .first_marks = "5,5 6,8"},
    // 5
    {.x = "6,8 7,6 7,8 8,5 8,7 9,8",
     .o = "6,5 7,7 8,6 8,8 9,4 9,5 9,6",
     .first_marks = "9,3 10,9 11,10"},
    // 6
    {.x = "2,12 3,12 6,6 6,7 7,6 7,10 8,8 8,11 9,8",
     .o = "0,0 1,1 2,2 5,13 6,9 7,7 7,8 8,6 8,12 10,2 10,7 10,9 11,1 12,0",
     .first_marks = "5,12 8,7 8,9"},
    // 7
    {.x = "9,8 9,9 10,11 11,10 13,13",
     .o = "8,8 10,9 10,10 11,11 12,12 14,14",
     .first_marks = "9,10"},
    // 8
    {.x = "9,12 9,13 10,9 10,10 11,11",
     .o = "9,11 10,11 12,11 12,12 12,13",
     .first_marks = "12,10 12,14"},
    // 9
    {.x = "5,4 7,7 8,4 8,9 8,10 9,4 9,6 9,7 10,4 10,10 11,4 11,5 11,8 13,4",
     .o = "6,4 7,4 7,8 8,8 9,3 9,5 9,10 10,5 10,7 11,6 11,9 12,4 12,5 12,6",
     .first_marks = "12,3 12,7"},
    // 10
    {.x = "7,9 7,12 8,10 8,13 8,14 9,12 10,5 10,10 10,14 11,7 11,8",
     .o = "6,8 7,14 8,11 8,12 9,8 9,10 9,13 9,14 10,8 11,6 11,10",
     .first_marks = "7,8"},
    // 11
    {.x = "9,8 9,9 10,8 10,10 11,8 12,7 13,9 14,9",
     .o = "8,8 10,9 11,7 11,9 11,10 12,11 12,12 13,8",
     .first_marks = "9,7 9,10"},
    // 12
    {.x = "9,10 9,11 10,8 11,8 12,7",
     .o = "8,10 9,7 9,12 10,9 10,10 11,9",
     .first_marks = "12,8"},
    // 13
    {.x = "8,8 8,9 8,10 8,12 9,11 10,7 10,8 10,9 10,10 10,12 11,8 11,9 11,13 12,10 13,9 14,10",
     .o = "7,9 7,13 8,11 9,7 9,8 9,10 10,6 10,11 11,7 11,11 12,8 12,9 12,14 13,10 14,12 15,12",
     .first_marks = "8,6 8,7 9,5 9,6 9,9"},
    // 14
    {.x = "6,13 7,13 7,14 8,6 8,9 8,12 9,6 9,11 10,6 10,8 10,10 11,7 11,8 11,11 12,8 13,9",
     .o = "5,12 6,14 7,6 8,8 8,11 8,13 9,5 9,7 9,9 9,10 10,7 10,12 11,9 12,6 13,8 14,10",
     .first_marks = "7,11 7,12"},
    // 15
    {.x = "7,13 8,10 8,11 8,13 9,8 9,9 9,14 10,9 11,9 11,12",
     .o = "7,10 8,9 8,12 9,7 9,11 9,12 9,13 10,10 10,12 11,8 12,10",
     .first_marks = "8,14 13,9"},
    // 16
    {.x = "6,7 8,10 10,7",
     .o = "7,8 8,7 8,9 9,8",
     .first_marks = "7,6 9,6"},
    // 17
    {.x = "4,7 5,8 6,8 7,5 8,7 9,6 9,9 10,10 11,8 12,9 14,10",
     .o = "4,8 6,7 6,9 7,7 8,5 9,8 10,5 10,9 11,9 12,12 13,10",
     .first_marks = "9,7 15,9"},
    // 18
    {.x = "8,12 8,15 9,12 9,15 10,11 10,14 11,13 12,12 13,10 14,11",
     .o = "8,16 9,11 10,10 10,13 11,9 11,11 11,12 12,9 12,11 13,11 15,11"},
    // 19
    {.x = "3,9 4,8 4,12 5,7 5,10 6,7 6,9 6,10 6,11 6,13 7,6 7,9 7,11 7,13 8,6 8,11 9,6 9,8 9,9 "
          "9,10 9,12 9,13 9,15 10,10 11,7 12,4 12,11",
     .o = "2,10 3,7 3,12 4,9 5,6 5,8 5,11 5,13 6,8 6,12 7,5 7,7 7,12 8,7 8,9 8,10 8,12 9,7 9,11 "
          "9,16 10,6 10,9 10,11 10,13 12,10 12,12 13,11"},
    // 20
    {.x = "8,8 8,10 9,12 10,9 11,10 11,12 12,10",
     .o = "7,9 8,11 9,9 9,10 9,13 10,8 10,10 13,12",
     .first_marks = "12,9"},
    // 21
    {.x = "8,9 10,9 11,3 11,4 11,8 12,4 12,6 12,7 12,8 12,10 13,4 13,8 14,5 14,9 15,8 16,9 "
          "17,11",
     .o = "9,4 10,8 10,10 11,6 11,10 12,3 12,5 12,9 13,6 13,9 14,3 14,4 14,6 14,8 15,9 15,10 "
          "16,10 17,12",
     .first_marks = "9,9 9,10"},
    // 22
    {.x = "7,7 8,8 9,9 10,10",
     .o = "6,6 9,10 11,11 12,10"},
    // 23
    {.x = "8,9 9,9 9,10 10,9 11,3 11,4 11,8 12,4 12,6 12,7 12,8 12,10 13,4 13,8 14,5 14,9 15,8 "
          "16,9 17,11",
     .o = "7,9 8,11 9,4 10,8 10,10 11,6 11,10 12,3 12,5 12,9 13,6 13,9 14,3 14,4 14,6 14,8 15,9 "
          "15,10 16,10 17,12",
     .first_marks = "9,7 10,2"},
    // 24
    {.x = "9,9 10,10 11,8 11,9 12,8 12,9 12,12 13,7 13,9",
     .o = "9,11 10,8 10,9 10,11 11,10 11,11 12,7 13,10 14,6 14,9",
     .first_marks = "12,11"},
    // 25
    {.x = "8,6 9,7 10,8 10,13 11,9 11,10 12,9 13,8 13,9 15,6",
     .o = "7,5 10,9 10,10 10,11 10,12 11,7 11,11 12,8 12,10 14,7 14,9",
     .second_marks = "13,11"},
    // 26
    {.x = "10,9 10,10 10,11 10,12 11,7 11,11 12,8 12,10 14,7 14,9",
     .o = "9,7 10,8 10,13 11,9 11,10 12,9 13,8 13,9 13,11 15,6",
     .first_marks = "9,13 13,7 13,10"},
    // 27
    {.x = "8,10 8,12 10,7 10,9 10,13 11,10 11,11 12,6 12,10 13,7 13,8",
     .o = "8,13 9,11 10,10 10,12 11,8 11,9 12,7 12,8 12,9 12,11 13,6 14,8",
     .first_marks = "7,11"},
    // 28
    {.x = "5,5 6,12 7,7 7,10 8,3 8,8 8,10 8,12 9,5 9,6 9,9 9,12 10,4 10,7 10,8 10,9 10,11 10,12 "
          "11,6 11,10 12,5 12,9 13,3 13,7 13,9 14,6 14,8 15,0 15,2 15,3 15,4 15,6 16,6",
     .o = "6,6 6,7 7,11 7,12 8,5 8,6 8,7 8,9 8,13 9,7 9,8 9,10 10,5 10,6 10,10 11,5 11,7 11,9 "
          "11,11 12,4 12,6 12,8 13,5 13,8 13,10 14,3 14,4 14,7 15,1 15,5 15,7 15,9 17,3 17,6",
     .second_marks = "10,13"},
    // 29
    {.x = "7,11 8,13 9,10 9,14 10,10 10,12 10,13 10,14 10,16 11,10 11,15 12,11 12,13",
     .o = "7,14 8,10 8,11 8,12 9,11 9,12 9,13 10,11 10,15 11,9 11,12 11,13 11,14 12,12",
     .first_marks = "13,12 13,13"},
    // 30
    {.x = "9,12 10,10 11,11",
     .o = "8,8 10,11 11,10",
     .first_marks = "9,13 10,12 12,12"},
    // 31
    {.x = "8,8 9,11 10,9 11,10 11,11 13,11",
     .o = "8,11 10,10 11,9 12,9 12,10 12,11 13,12",
     .first_marks = "12,12",
     .second_marks = "12,8"},
    // 32
    {.x = "8,11 10,10 11,9 12,9 12,10 12,11 13,12",
     .o = "8,8 9,11 10,9 11,10 11,11 12,8 13,11",
     .first_marks = "10,13 12,12"},
    // 33
    {.x = "9,12 10,8 11,10",
     .o = "10,11 10,12 11,11",
     .first_marks = "9,11 10,10 10,13 11,12 12,11"},
    // 34
    {.x = "6,11 7,7 8,7 8,9",
     .o = "4,9 7,8 7,9 7,10",
     .first_marks = "8,6 8,8 9,7"},
    // 35
    {.x = "2,2 2,3 4,6 5,4 6,5",
     .o = "2,4 3,2 3,3 4,5 5,5",
     .first_marks = "7,6"},
    // 36
    {.x = "7,7 9,7 9,8 9,9 9,10 10,10 11,9 11,10 11,11 12,10",
     .o = "8,8 8,10 9,6 9,11 10,8 10,9 11,8 12,8 12,12 13,10",
     .first_marks = "10,7"},
    // 37
    {.x = "7,11 8,10 8,12 9,9 9,11 9,13 10,8 10,12 10,14 11,10 11,12 11,13 12,12 15,13",
     .o = "6,10 6,12 7,9 9,10 9,12 10,10 10,11 11,7 11,9 11,14 11,15 12,10 12,14 13,11 14,12",
     .first_marks = "9,15 10,16"},
    // 38
    {.x = "6,9 6,11 6,12 8,10 9,11 10,9 10,11 10,12 11,8 11,10 13,7",
     .o = "6,8 7,8 7,10 8,9 8,11 9,8 9,10 9,12 10,10 11,9 11,13 12,8"},
    // 39
    {.x = "8,9 8,10 8,11 8,17 9,7 9,8 9,9 9,11 9,12 9,13 9,16 10,11 10,12 10,13 10,15 11,10 "
          "11,14 12,8 12,9 12,11 12,12 13,10 13,12 14,12 15,7 17,8 17,11",
     .o = "7,9 7,10 7,18 8,7 8,8 8,13 9,10 9,14 10,8 10,9 10,10 10,14 11,9 11,11 11,12 12,10 "
          "12,13 12,15 13,8 13,9 13,11 14,8 14,11 15,8 15,11 16,8 16,11",
     .first_marks = "7,11 14,14 17,9"},
}};

using Diagram = std::array<char, kDiagramLength>;

// The texts are built during compilation, so a coordinate off the board, a malformed pair or a
// square marked twice stops the build (a throw is not a constant expression) instead of
// producing a wrong position.
constexpr int read_coordinate(std::string_view list, std::size_t& at) {
  // Reads decimal digits from `at` and leaves `at` on the first character after them, which is how
  // place_marks moves through the list. A number too large for int stops the build as well,
  // because signed overflow is not allowed in a constant expression.
  int value = 0;
  std::size_t first = at;
  while (at < list.size() && list[at] >= '0' && list[at] <= '9') {
    value = value * 10 + (list[at++] - '0');
  }
  // An unmoved `at` means there was no digit, as in ",7" or "8,". On the 20 x 20 board 19 is the
  // last coordinate accepted. No sign is read, so a negative number fails as a missing digit.
  if (at == first || value >= kDiagramBoardSize) throw "benchmark position: bad coordinate";
  return value;
}

// Writes `mark` into the cell of each pair in `list`. An empty list leaves the diagram as it is,
// and extra blanks between or after pairs do no harm, but none may stand next to the comma.
constexpr void place_marks(Diagram& diagram, std::string_view list, char mark) {
  std::size_t at = 0;
  while (at < list.size()) {
    if (list[at] == ' ') {
      ++at;
      continue;
    }
    int row = read_coordinate(list, at);
    // The bounds test comes first so that a list ending after a row is reported instead of read
    // past its end. The test also moves `at` beyond the comma, to where the column starts.
    if (at >= list.size() || list[at++] != ',') throw "benchmark position: expected row,column";
    int column = read_coordinate(list, at);
    // Each cell takes two characters, a blank and then its mark, hence the factor 2 and the + 1.
    // On the 20 x 20 board "8,9" is cell 20 * 8 + 9 = 169 and lands at offset 339; the last cell,
    // "19,19", lands at 799.
    char& cell = diagram[2 * (kDiagramBoardSize * row + column) + 1];
    // All four lists go into the same diagram, so this catches a square repeated within a list as
    // well as one that appears in two, such as a mark on top of a stone.
    if (cell != '.') throw "benchmark position: square marked twice";
    cell = mark;
  }
}

// Starts from an empty board and adds the four lists. Since no square may be used twice, their
// order does not affect the finished diagram.
constexpr Diagram build_diagram(const PositionMarks& marks) {
  Diagram diagram{};
  // Every cell needs its '.' before the first list is placed, because place_marks accepts only
  // cells that still hold one.
  for (std::size_t i = 0; i < kDiagramLength; i += 2) {
    diagram[i] = ' ';
    diagram[i + 1] = '.';
  }
  place_marks(diagram, marks.x, 'X');
  place_marks(diagram, marks.o, 'O');
  place_marks(diagram, marks.first_marks, '!');
  place_marks(diagram, marks.second_marks, '?');
  return diagram;
}

constexpr std::array<Diagram, kBenchmarkPositionCount> build_diagrams() {
  std::array<Diagram, kBenchmarkPositionCount> diagrams{};
  for (int i = 0; i < kBenchmarkPositionCount; ++i) diagrams[i] = build_diagram(kPositionMarks[i]);
  return diagrams;
}

// Declaring this variable constexpr is what forces the work into compilation. The functions above
// could also run at run time, where a bad entry would throw instead of stopping the build.
constexpr std::array<Diagram, kBenchmarkPositionCount> kDiagrams = build_diagrams();

}  // namespace

// The span refers to a function-local static, so it stays valid after the call and callers need
// not copy the texts. The strings are built once, on the first call, and the language makes that
// initialisation safe when threads race to it.
std::span<const std::string> benchmark_positions() {
  static const std::array<std::string, kBenchmarkPositionCount> texts = [] {
    std::array<std::string, kBenchmarkPositionCount> result;
    for (int i = 0; i < kBenchmarkPositionCount; ++i) {
      // Copied by iterator range because a diagram is a plain character array with no terminating
      // zero; its length comes from the array type.
      result[i].assign(kDiagrams[i].begin(), kDiagrams[i].end());
    }
    return result;
  }();
  return texts;
}

}  // namespace korvel
