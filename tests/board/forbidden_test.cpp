// The renju reference: forbidden points of drawn positions, and the win conditions.
#include "board/forbidden.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/class_table.h"

namespace korvel {
namespace {

// A position drawn row by row (y down, x across): X black, O white, . empty. Empty points can
// carry what black's move there must be: 3 double three, 4 double four, 6 overline (the
// forbidden points; every other empty point must be allowed), 5 exactly five (never forbidden),
// + allowed although it looks forbidden.
struct Drawing {
  RenjuGrid grid{1, 1};
  std::vector<ForbiddenPoint> forbidden;
  std::vector<Point> fives;
  std::vector<Point> allowed;
};

Drawing read_drawing(const std::vector<std::string>& rows) {
  Drawing d;
  d.grid = RenjuGrid(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int y = 0; y < d.grid.height; ++y)
    for (int x = 0; x < d.grid.width; ++x) {
      const Point p = make_point(x, y);
      switch (rows[y][x]) {
        case 'X': d.grid.set(p, kColor1); break;
        case 'O': d.grid.set(p, kColor2); break;
        case '3': d.forbidden.push_back({p, ForbiddenKind::double_three}); break;
        case '4': d.forbidden.push_back({p, ForbiddenKind::double_four}); break;
        case '6': d.forbidden.push_back({p, ForbiddenKind::overline}); break;
        case '5': d.fives.push_back(p); break;
        case '+': d.allowed.push_back(p); break;
        default: break;
      }
    }
  return d;
}

std::string listing(const std::vector<ForbiddenPoint>& points) {
  std::string text;
  for (const ForbiddenPoint& f : points) text += point_text(f.point) + " " + forbidden_kind_name(f.kind) + "\n";
  return text;
}

struct Position {
  const char* name;
  std::vector<std::string> rows;
};

const Position kPositions[] = {
    {"double three of two open threes",
     {".........",
      ".........",
      "....X....",
      "....X....",
      "..XX3....",
      ".........",
      ".........",
      "........."}},
    {"a three against the edge is no three",
     {".........",
      ".........",
      "..X......",
      "..X......",
      "XX+......",
      ".........",
      ".........",
      "........."}},
    {"a three between the edge and a white stone is no three",
     {".........",
      "...X.....",
      "...X.....",
      ".XX+.O...",
      ".........",
      ".........",
      "........."}},
    {"one more empty point before the white stone makes it a three",
     {".........",
      "....X....",
      "....X....",
      "..XX3.O..",
      ".........",
      ".........",
      "........."}},
    {"split threes are threes",
     {".........",
      ".........",
      ".........",
      "....X....",
      "..X.3X...",
      ".........",
      "....X....",
      ".........",
      "........."}},
    // The vertical three's only straight-four point is 6,6 (white stones end the other ways),
    // and 6,6 is an overline: the vertical is no three, so 5,6 is no double three.
    {"a three whose straight-four point is an overline is no three",
     {".............",
      "......O......",
      ".............",
      "......X......",
      "......X......",
      "....XX+......",
      "..XXXX6X.....",
      ".............",
      "......O......",
      ".............",
      "............."}},
    // The same vertical three, its straight-four point 6,6 now a double three (row 6 and the
    // diagonal down to 8,8). Playing 6,6 after 5,5 would make a four on that diagonal, but its
    // vertical three then needs 5,6, a double four: so 6,6 stays allowed there and 5,5 is a
    // double three of three threes.
    {"a three whose straight-four point is a double three is no three",
     {".............",
      "......O......",
      ".............",
      "......X......",
      "......X3.....",
      ".....3+XX....",
      "....XX3.3....",
      ".......X.....",
      "......O.X....",
      ".............",
      "............."}},
    {"double four on two lines",
     {".........",
      ".....O...",
      ".....X...",
      ".....X...",
      ".....X...",
      ".OXXX4...",
      ".........",
      ".........",
      "........."}},
    {"double four on one line: X.X.X.X filled in the middle", {"X.X4X.X.."}},
    {"double four on one line: XX.XX.XX", {"XX.4X.XX."}},
    {"double four on one line: XXX.X.XXX", {"XXX.4.XXX"}},
    {"XX.X.XX makes no five, so no four", {"XX.+.XX.."}},
    {"overline", {"..XXX6XX.."}},
    {"exactly five with a double four is allowed",
     {".........",
      "....X....",
      ".........",
      "..3.X....",
      "XXXX5....",
      "..3.X....",
      ".........",
      "....X....",
      "........."}},
    {"exactly five with an overline is allowed",
     {"..........",
      "..........",
      "..........",
      "....X.....",
      "....5XXXX.",
      "....X.3...",
      "....X.....",
      "....X.....",
      "....X.....",
      ".........."}},
    {"four-three is allowed",
     {".........",
      ".........",
      "....X....",
      "....X....",
      "OXXX+....",
      ".........",
      ".........",
      ".........",
      "........."}},
};

const Position& position_named(const std::string& name) {
  for (const Position& position : kPositions)
    if (position.name == name) return position;
  ADD_FAILURE() << "no position " << name;
  return kPositions[0];
}

TEST(Forbidden, PositionsHaveExactlyTheMarkedPoints) {
  for (const Position& position : kPositions) {
    SCOPED_TRACE(position.name);
    const Drawing d = read_drawing(position.rows);
    const std::vector<ForbiddenPoint> found = forbidden_points(d.grid);
    std::string why;
    for (const ForbiddenPoint& f : found) why += explain_point(d.grid, f.point);
    EXPECT_EQ(listing(found), listing(d.forbidden)) << why;
    for (Point p : d.fives) EXPECT_EQ(forbidden_kind(d.grid, p), ForbiddenKind::makes_five) << explain_point(d.grid, p);
    for (Point p : d.allowed) EXPECT_EQ(forbidden_kind(d.grid, p), ForbiddenKind::none) << explain_point(d.grid, p);
  }
}

// The explanation names the forbidden straight-four point that makes a look-alike no three, and
// an occupied point is no move at all.
TEST(Forbidden, ExplainsALookAlike) {
  const Drawing d = read_drawing(position_named("a three whose straight-four point is an overline is no three").rows);
  const Point p = d.allowed.at(0);
  EXPECT_EQ(explain_point(d.grid, p),
            "5,6: none\n"
            "vertical: no real three, its straight-four points are forbidden: 6,6 (overline)\n"
            "horizontal: real three, straight four at 5,3 (allowed) 5,7 (allowed)\n"
            "anti-diagonal: nothing\n"
            "diagonal: nothing\n");
  const Point stone = make_point(4, 5);
  EXPECT_EQ(forbidden_kind(d.grid, stone), ForbiddenKind::none);
  EXPECT_EQ(explain_point(d.grid, stone), "5,4: taken\n");
  EXPECT_EQ(forbidden_kind(d.grid, make_point(13, 0)), ForbiddenKind::none);
}

struct WinCase {
  std::vector<std::string> rows;
  int y, x;  // the stone just played
  bool renju, standard;
};

TEST(Forbidden, WinConditions) {
  const WinCase cases[] = {
      {{".XXXXX."}, 0, 3, true, true},
      {{"XXXXXX"}, 0, 5, false, false},  // black's overline wins nothing
      {{"OOOOOO"}, 0, 0, true, false},   // white's overline wins under renju only
      {{".OOOOO."}, 0, 1, true, true},
      {{"XXXX.X"}, 0, 0, false, false},
      // Exactly five across and six down through the same stone: the five wins.
      {{"....X.",
        "....X.",
        "....X.",
        "....X.",
        "XXXXX.",
        "....X."},
       4, 4, true, true},
  };
  for (const WinCase& c : cases) {
    SCOPED_TRACE(c.rows[c.y]);
    const Drawing d = read_drawing(c.rows);
    const Point p = make_point(c.x, c.y);
    EXPECT_EQ(renju_wins(d.grid, p), c.renju);
    EXPECT_EQ(standard_wins(d.grid, p), c.standard);
  }
  EXPECT_FALSE(renju_wins(RenjuGrid(5, 5), make_point(2, 2)));  // an empty point
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The board finds the same forbidden points incrementally, as threat class 1 of black's squares,
// whichever colour is black and in whatever order the stones arrive.
TEST(Forbidden, BoardMarksTheSamePointsAsTheReference) {
  for (const Position& position : kPositions) {
    SCOPED_TRACE(position.name);
    const Drawing d = read_drawing(position.rows);
    if (d.grid.height < kMinBoardSize || d.grid.width < kMinBoardSize) continue;
    for (Color black : {kColor1, kColor2}) {
      std::unique_ptr<Board> board = Board::create(d.grid.height, d.grid.width);
      board->set_rule(Rule::renju);
      board->set_black(black);
      for (int y = 0; y < d.grid.height; ++y)
        for (int x = 0; x < d.grid.width; ++x) {
          const Color c = d.grid.at(x, y);
          if (c != kEmpty) board->make_move(move_of(make_point(x, y), c == kColor1 ? black : other_color(black)));
        }
      std::vector<ForbiddenPoint> marked;
      for (const ForbiddenPoint& f : forbidden_points(d.grid))
        if (board->class_of_color(f.point, black) == CLASS_FORBIDDEN) marked.push_back(f);
      int count = 0;
      for (int y = 0; y < d.grid.height; ++y)
        for (int x = 0; x < d.grid.width; ++x)
          count += d.grid.at(x, y) == kEmpty && board->class_of_color(make_point(x, y), black) == CLASS_FORBIDDEN;
      EXPECT_EQ(listing(marked), listing(d.forbidden)) << "black " << black;
      EXPECT_EQ(count, static_cast<int>(d.forbidden.size())) << "black " << black;
      for (Point p : d.fives) EXPECT_EQ(board->class_of_color(p, black), CLASS_MAKES_FIVE);
    }
  }
}

}  // namespace
}  // namespace korvel
