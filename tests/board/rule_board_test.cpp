// The board under the standard and renju rules: what it keeps incrementally through random
// make/undo walks equals a rebuild from the stones, and under renju black's forbidden points and
// fives are the reference's.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/class_table.h"
#include "board/forbidden.h"

namespace korvel {
namespace {

constexpr int kSize = 15;

RenjuGrid grid_of(const Board& b, Color black) {
  RenjuGrid g(b.height(), b.width());
  for (Move m : b.history()) g.set(move_square(m), move_color(m) == black ? kColor1 : kColor2);
  return g;
}

// Classes, class counts and candidate lists against a board rebuilt from the same stones.
void expect_same_as_rebuilt(const Board& b, Rule rule, Color black) {
  std::unique_ptr<Board> fresh = Board::create(b.height(), b.width());
  fresh->set_rule(rule);
  fresh->set_black(black);
  for (Move m : b.history()) fresh->make_move(m);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const Point p = make_point(x, y);
      ASSERT_EQ(b.class_word(p), fresh->class_word(p)) << "y " << y << " x " << x;
      for (int d = 0; d < kDirectionCount; ++d) ASSERT_EQ(b.entry(p, d), fresh->entry(p, d)) << y << "," << x << " d" << d;
    }
  for (int c = 0; c < kThreatClassCount; ++c) {
    ASSERT_EQ(b.state().class_count1[c], fresh->state().class_count1[c]) << c;
    ASSERT_EQ(b.state().class_count2[c], fresh->state().class_count2[c]) << c;
  }
  for (Color c : {kColor1, kColor2}) {
    std::vector<Move> have(b.candidates(c).begin(), b.candidates(c).end());
    std::vector<Move> want(fresh->candidates(c).begin(), fresh->candidates(c).end());
    std::sort(have.begin(), have.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(have, want) << "colour " << c;
  }
}

void expect_reference_forbidden_points(const Board& b, Color black) {
  const RenjuGrid g = grid_of(b, black);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const Point p = make_point(x, y);
      if (b.stone(p) != 0) continue;
      const ForbiddenKind kind = forbidden_kind(g, p);
      const int cls = b.class_of_color(p, black);
      const bool forbidden = kind != ForbiddenKind::none && kind != ForbiddenKind::makes_five;
      ASSERT_EQ(cls == CLASS_FORBIDDEN, forbidden) << explain_point(g, p);
      ASSERT_EQ(cls == CLASS_MAKES_FIVE, kind == ForbiddenKind::makes_five) << explain_point(g, p);
    }
}

struct WalkCase {
  Rule rule;
  Color black;
};

// Stones fall in a small square of the board so that threes, fours and overlines crowd together;
// some moves are taken back at once and some walks unwind completely.
TEST(RuleBoard, RandomWalksMatchRebuildAndReference) {
  const WalkCase cases[] = {{Rule::standard, kColor1}, {Rule::renju, kColor1}, {Rule::renju, kColor2}};
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(rule_name(c.rule));
    std::mt19937 rng(20261215 + c.black);
    std::unique_ptr<Board> board = Board::create(kSize, kSize);
    board->set_rule(c.rule);
    board->set_black(c.black);
    for (int walk = 0; walk < 12; ++walk) {
      const int area = 6 + walk % 4;
      const int corner = walk % 3 == 0 ? 0 : (kSize - area) / 2;  // some walks run into the edge
      Color colour = c.black;
      std::vector<Move> played;
      for (int step = 0; step < 44; ++step) {
        const Point p = make_point(corner + static_cast<int>(rng() % area), corner + static_cast<int>(rng() % area));
        if (board->stone(p) != 0) continue;
        const Move m = move_of(p, colour);
        board->make_move(m);
        if (rng() % 5 == 0) {
          board->undo_move(m);
        } else {
          played.push_back(m);
          colour = other_color(colour);
        }
        if (c.rule == Rule::renju) {
          ASSERT_NO_FATAL_FAILURE(expect_reference_forbidden_points(*board, c.black));
        }
        if (step % 4 == 0) {
          ASSERT_NO_FATAL_FAILURE(expect_same_as_rebuilt(*board, c.rule, c.black));
        }
      }
      const std::size_t keep = walk % 2 == 0 ? 0 : played.size() / 2;
      while (played.size() > keep) {
        board->undo_move(played.back());
        played.pop_back();
      }
      ASSERT_NO_FATAL_FAILURE(expect_same_as_rebuilt(*board, c.rule, c.black));
      if (c.rule == Rule::renju) {
        ASSERT_NO_FATAL_FAILURE(expect_reference_forbidden_points(*board, c.black));
      }
      while (!played.empty()) {
        board->undo_move(played.back());
        played.pop_back();
      }
    }
  }
}

// A stone off every line of a double-three square can still settle it: here it turns the only
// straight-four point of one three into an overline, so the square is allowed after it and
// forbidden again once it is taken back.
TEST(RuleBoard, AStoneBeyondTheLinesSettlesADoubleThree) {
  std::unique_ptr<Board> board = Board::create(kSize, kSize);
  board->set_rule(Rule::renju);
  board->set_black(kColor1);
  const Point p = make_point(7, 7);
  const int black[][2] = {{5, 7}, {6, 7}, {7, 5}, {7, 6}, {6, 5}, {5, 4}, {9, 8}};
  for (const auto& xy : black) board->make_move(move_of(make_point(xy[0], xy[1]), kColor1));
  board->make_move(move_of(make_point(3, 7), kColor2));  // the row's three has one straight-four point, 7,8
  EXPECT_EQ(board->class1(p), CLASS_FORBIDDEN);
  const Move far = move_of(make_point(10, 9), kColor1);  // 7,8 becomes an overline for black
  board->make_move(far);
  EXPECT_NE(board->class1(p), CLASS_FORBIDDEN);
  EXPECT_EQ(board->class1(make_point(8, 7)), CLASS_FORBIDDEN);
  expect_reference_forbidden_points(*board, kColor1);
  board->undo_move(far);
  EXPECT_EQ(board->class1(p), CLASS_FORBIDDEN);
  expect_same_as_rebuilt(*board, Rule::renju, kColor1);
}

// A stone refreshes at most eight cells a line under the exact rules: the board keeps room for
// that many saved entries and changed squares a line.
TEST(RuleBoard, WideUpdatesStayWithinTheSavedEntries) {
  const FiveRule pairs[][2] = {{FiveRule::exactly_five, FiveRule::exactly_five},
                               {FiveRule::exactly_five_forbidden, FiveRule::five_or_more},
                               {FiveRule::five_or_more, FiveRule::exactly_five_forbidden}};
  for (const auto& pair : pairs) {
    const WidePatternTables& t = wide_pattern_tables(pair[0], pair[1]);
    int most = 0;
    for (std::uint32_t i = 0; i < kWideWindowCount; ++i) most = std::max(most, std::popcount(t.update[i]));
    EXPECT_LE(most, kMaxSavedEntries / kDirectionCount - 1);
  }
}

// One line of stones on row 7 and the square that completes it, under each rule: what the
// square is for the line's colour, and whether filling it ends the game.
struct LineCase {
  const char* line;  // X colour 1 (black), O colour 2, from column 0
  int fill;          // the column played
  Rule rule;
  int fill_class;    // the colour's class of the square before it is played
  bool fill_wins;    // the colour has a five once it is played
};

TEST(RuleBoard, FivesAndOverlinesOfEachRule) {
  const LineCase cases[] = {
      {"XXX.XX", 3, Rule::freestyle, CLASS_MAKES_FIVE, true},
      {"XXX.XX", 3, Rule::standard, CLASS_NONE, false},  // six wins nothing and threatens nothing
      {"OOO.OO", 3, Rule::standard, CLASS_NONE, false},
      {"XXX.XX", 3, Rule::renju, CLASS_FORBIDDEN, false},  // black's overline
      {"OOO.OO", 3, Rule::renju, CLASS_MAKES_FIVE, true},  // white's overline wins
      {"XXXX..", 4, Rule::standard, CLASS_MAKES_FIVE, true},
      {"XXXX..", 4, Rule::renju, CLASS_MAKES_FIVE, true},
      {".XXXX.X", 5, Rule::standard, CLASS_NONE, false},
      {".XXXX.X", 0, Rule::standard, CLASS_MAKES_FIVE, true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " under " + rule_name(c.rule));
    std::unique_ptr<Board> board = Board::create(kSize, kSize);
    board->set_rule(c.rule);
    board->set_black(kColor1);
    const int start = 4;
    Color colour = kEmpty;
    for (int x = 0; c.line[x] != 0; ++x) {
      if (c.line[x] == '.') continue;
      colour = c.line[x] == 'X' ? kColor1 : kColor2;
      board->make_move(move_of(make_point(start + x, 7), colour));
    }
    const Point fill = make_point(start + c.fill, 7);
    EXPECT_EQ(board->class_of_color(fill, colour), c.fill_class);
    if (c.fill_class == CLASS_FORBIDDEN) continue;
    board->make_move(move_of(fill, colour));
    board->set_side_to_move(colour == kColor1 ? 0 : 1);  // the other colour to move
    EXPECT_EQ(board->win_check() == -1, c.fill_wins);
  }
}

}  // namespace
}  // namespace korvel
