/*
 * Checks the win check and the must-defend test on drawn positions, then confirms positive win
 * checks on random boards by a plain search. That search shares no threat logic with the board: it
 * only places stones, looks for five in a row and takes the stones back. wins_within tries our
 * moves and every_reply_loses tries theirs, calling each other with two plies fewer each round.
 * Both work on the one board passed in, so each make_move needs its undo_move before any return.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/board.h"
#include "board/class_table.h"
#include "board_test_util.h"

namespace korvel {
namespace {

using testing_support::setup;
using testing_support::snapshot;

struct WinCase {
  const char* name;
  std::initializer_list<const char*> rows;
  Color to_move;
  int expected;
};

TEST(WinCheck, WorkedCases) {
  // In the rows X is colour 1 and O colour 2. The unstoppable four gives 4: we make a four open at
  // both ends, they close one end, we complete the five at the other, which is three moves plus
  // one.
  const WinCase cases[] = {
      {"empty board", {""}, kColor1, 0},
      {"own five on board", {"", "XXXXX", "", "OOOO"}, kColor1, 1},
      {"their five on board", {"", "XXXXX", "", "OOOO"}, kColor2, -1},
      {"making five beats their five threat", {"", ".XXXX", "", ".OOOO"}, kColor1, 2},
      {"making five, their side", {"", ".XXXX", "", ".OOOO"}, kColor2, 2},
      {"two five threats of theirs", {"", "..OOOO..", "", "", "", "X....X...X"}, kColor1, -3},
      {"blocking their one five threat leads nowhere", {"", "XOOOO.", "", "", "", "......X...X"}, kColor1, 0},
      {"blocking their five threat, then their open three wins", {"", "XOOOO.", "", "", "", "", ".......OOO", "", "", "", "X.......X.X"}, kColor1, -5},
      {"unstoppable four", {"", "", "..XXX..", "", "", "", "", "", "O.O...O"}, kColor1, 4},
      {"their two open threes", {"", "", "..OOO..", "", "", "", "", "..OOO...", "", "", "X...X.....X", "", "X..........X"}, kColor1, -5},
      {"four-three, no answer", {"", "", "", ".....X", ".....X", ".OXXX", "", "", "", "", "", "", "O.........O"}, kColor1, 6},
      {"four-three whose block makes their four", {"", "", "", ".....X", ".....X", ".OXXX", "......O", "......O", "......O", "......X", "", "", "", "O"}, kColor1, 0},
  };
  for (const WinCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Board::create(15, 15);
    setup(*b, c.rows, c.to_move);
    const auto before = snapshot(*b);
    EXPECT_EQ(b->win_check(), c.expected);
    // A decided result replaces the evaluation entirely; only 0 falls back to evaluate().
    EXPECT_EQ(b->evaluate_with_wins(), c.expected == 0 ? b->evaluate() : value_from_win_check(c.expected));
    EXPECT_EQ(snapshot(*b), before);  // the forced replies are taken back
  }
}

TEST(ThreatClasses, EmptyBoardIsQuiet) {
  // The 5 by 20 board catches height and width being mixed up, and its columns are just long
  // enough for a five. All 100 squares must still be without a threat class for both colours.
  for (auto [h, w] : {std::pair{15, 15}, {5, 20}}) {
    auto b = Board::create(h, w);
    EXPECT_EQ(b->state().class_count1[CLASS_NONE], h * w);
    EXPECT_EQ(b->state().class_count2[CLASS_NONE], h * w);
    EXPECT_EQ(b->state().threat1, 0);
    EXPECT_EQ(b->state().threat2, 0);
    EXPECT_EQ(b->win_check(), 0);
    EXPECT_FALSE(b->must_defend());
  }
}

TEST(MustDefend, DominanceOfThreats) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> rows;
    Color to_move;
    bool expected;
  };
  // The cases fix an order: a five threat on either side outranks an open three on the other, and
  // only an unanswered threat of theirs asks for defence.
  const Case cases[] = {
      {"empty board", {""}, kColor1, false},
      {"their open three", {"", "", "..OOO..", "", "", "X.....X"}, kColor1, true},
      {"our five threat outranks their open three", {"", "", "..OOO..", "", "", "XXXX"}, kColor1, false},
      {"their five threat outranks our open three", {"", "", "..XXX..", "", "", "OOOO"}, kColor1, true},
      {"their double-three square, we have nothing", {"", "", "", "....O", "....O", "..OO", "", "", "", "", "X.....X.....X"}, kColor1, true},
      {"our own double-three square", {"", "", "", "....O", "....O", "..OO", "", "", "", "...X", "...X", ".XX", "", "", "O"}, kColor1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Board::create(15, 15);
    setup(*b, c.rows, c.to_move);
    EXPECT_EQ(b->must_defend(), c.expected);
  }
}

// ---- Brute-force confirmation of the win check's positive results. ----

bool makes_five(const Board& b, Point p, std::uint32_t colour_bits) {
  // The stone at p is counted without being looked at, so the caller must have placed it. Each
  // direction adds up to four stones either way; runs longer than five count as well.
  for (int d = 0; d < kDirectionCount; ++d) {
    int run = 1;
    for (int sign : {1, -1}) {
      for (int i = 1; i < 5; ++i) {
        // The sum stays a signed int because a step back from the top rows can go below zero,
        // which must be caught before the cast to Point.
        const int q = static_cast<int>(p) + sign * i * kDirectionStep[d];
        if (q < 0 || !b.on_board(static_cast<Point>(q)) || b.stone(static_cast<Point>(q)) != colour_bits) break;
        ++run;
      }
    }
    if (run >= 5) return true;
  }
  return false;
}

bool has_five(const Board& b, std::uint32_t colour_bits) {
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.stone(make_point(x, y)) == colour_bits && makes_five(b, make_point(x, y), colour_bits)) return true;
  return false;
}

bool near_own_stone(const Board& b, Point p, std::uint32_t colour_bits) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      // Coordinates are tested before make_point, since a negative one would not give a valid
      // square.
      const int x = point_x(p) + dx, y = point_y(p) + dy;
      if (x >= 0 && y >= 0 && x < b.width() && y < b.height() && b.stone(make_point(x, y)) == colour_bits) return true;
    }
  return false;
}

// Can `us` (to move) have five on the board within r plies? Our own moves are tried only near
// our stones (any win found is still a proof); every reply of theirs is tried.
bool wins_within(Board& b, int r, Color us);

bool every_reply_loses(Board& b, int r, Color us) {
  const Color them = other_color(us);
  const std::uint32_t their_bits = static_cast<std::uint32_t>(them) << kColorShift;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const Point p = make_point(x, y);
      if (b.stone(p) != 0) continue;
      const Move m = move_of(p, them);
      b.make_move(m);
      // A reply that completes their own five refutes our win, even if we could make five next.
      const bool ok = !makes_five(b, p, their_bits) && wins_within(b, r, us);
      // Taken back before the early return below, so a refuted line leaves the board as it was.
      b.undo_move(m);
      if (!ok) return false;
    }
  return true;
}

bool wins_within(Board& b, int r, Color us) {
  const std::uint32_t our_bits = static_cast<std::uint32_t>(us) << kColorShift;
  if (has_five(b, our_bits)) return true;
  if (r < 2) return false;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const Point p = make_point(x, y);
      if (b.stone(p) != 0 || !near_own_stone(b, p, our_bits)) continue;
      const Move m = move_of(p, us);
      b.make_move(m);
      // Our move alone needs r of 2. Going on takes a reply and another move of ours, hence at
      // least 4: r of 6 allows three moves of ours and two replies.
      const bool win = makes_five(b, p, our_bits) || (r >= 4 && every_reply_loses(b, r - 2, us));
      b.undo_move(m);
      if (win) return true;
    }
  return false;
}

TEST(WinCheck, PositiveResultsHoldUnderBruteForce) {
  std::mt19937 rng(99);
  int confirmed[7] = {};
  int positions = 0;
  while (positions < 3000 && confirmed[6] < 8) {
    ++positions;
    auto b = Board::create(9, 9);
    const int stones = 8 + static_cast<int>(rng() % 14);
    for (int i = 0; i < stones; ++i) b->make_move(testing_support::random_move(*b, rng));
    const std::uint32_t x_bits = kColorBits1, o_bits = kColorBits2;
    // Stones are placed without stopping at a five, so both colours may have one, and then there
    // is no telling who won first.
    if (has_five(*b, x_bits) && has_five(*b, o_bits)) continue;
    const int r = b->win_check();
    if (r <= 0) continue;
    const Color us = b->color_to_move();
    ASSERT_TRUE(wins_within(*b, r, us)) << "claimed " << r << " after " << positions << " positions";
    // Results above 6 share the last slot, which keeps the index inside the array.
    ++confirmed[std::min(r, 6)];
  }
  // Without these counts the test would also pass if the win check never claimed a win.
  EXPECT_GT(confirmed[1] + confirmed[2], 0);
  EXPECT_GT(confirmed[4], 0);
  EXPECT_GT(confirmed[6], 0);
}

}  // namespace
}  // namespace korvel
