/*
 * Drives the move generators on small drawn positions and compares the packed moves they emit.
 * Each generator writes into a caller's buffer and returns the end of what it wrote; the helpers
 * copy that range into a vector and can strip it down to square and colour. The threat tests go
 * through the generator's choices one by one, including positions where it must stay silent, and
 * random boards then check the rules that hold for all three generators.
 */
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/class_table.h"
#include "board_test_util.h"

namespace korvel {
namespace {

using testing_support::setup;

using Generator = ScoredMove* (*)(const Board&, ScoredMove*);

std::vector<Move> run(Generator g, const Board& b) {
  // The buffer is static and overwritten by the next call, so the moves are copied out before
  // returning. Every generator run here, the area one included, has to fit in kMaxThreatMoves
  // entries.
  static ScoredMove buffer[kMaxThreatMoves];
  ScoredMove* end = g(b, buffer);
  std::vector<Move> moves;
  for (ScoredMove* m = buffer; m != end; ++m) moves.push_back(m->move);
  return moves;
}

// Generated moves also carry entry fields such as direction and threat class. Masking them off
// leaves square and colour, which can be compared with at().
std::vector<Move> squares(const std::vector<Move>& moves) {
  std::vector<Move> out;
  for (Move m : moves) out.push_back(m & kPlayedMoveMask);
  return out;
}

Move at(int x, int y, Color c) { return move_of(make_point(x, y), c); }

TEST(MoveGen, EmptyBoard) {
  auto b = Board::create(15, 15);
  EXPECT_EQ(run(generate_area_moves, *b), std::vector<Move>{at(7, 7, kColor1)});
  EXPECT_TRUE(run(generate_threat_moves, *b).empty());
  EXPECT_TRUE(run(generate_attacks, *b).empty());
  // The height comes first: 6 rows by 9 columns put the centre at x = 9 / 2 = 4, y = 6 / 2 = 3.
  auto r = Board::create(6, 9);
  EXPECT_EQ(run(generate_area_moves, *r), std::vector<Move>{at(4, 3, kColor1)});
}

TEST(MoveGen, AreaMovesFollowTheStampInRowOrder) {
  auto b = Board::create(15, 15);
  b->make_move(at(7, 7, kColor1));
  const std::vector<Move> moves = run(generate_area_moves, *b);
  ASSERT_EQ(moves.size(), 32u);
  EXPECT_EQ(moves.front(), at(4, 4, kColor2));
  EXPECT_EQ(moves.back(), at(10, 10, kColor2));
  // Strictly rising squares prove the row order and also that no square is listed twice.
  for (std::size_t i = 1; i < moves.size(); ++i) EXPECT_LT(move_square(moves[i - 1]), move_square(moves[i]));
}

TEST(MoveGen, AreaMovesSkipThreatSquares) {
  auto b = Board::create(15, 15);
  setup(*b, {"", "", "", "", "", "", "", "....XXX", "", "", "", "", "", "", "O"}, kColor1);
  for (Move m : run(generate_area_moves, *b)) EXPECT_LE(b->class1(move_square(m)), CLASS_THREE_PLUS);
  // Shows that the loop above had something to exclude: 3,7 touches X's three and has a class
  // above CLASS_THREE_PLUS.
  EXPECT_EQ(b->class1(make_point(3, 7)), CLASS_WIN_FOUR);
}

TEST(MoveGen, OwnFivesOnlyWhenBothSidesCanMakeFive) {
  auto b = Board::create(15, 15);
  // Each side can complete its row at x = 0 or x = 5. Only row 1, X's own, may appear, because X
  // wins at once and need not block.
  setup(*b, {"", ".XXXX", "", ".OOOO"}, kColor1);
  const std::vector<Move> moves = run(generate_threat_moves, *b);
  ASSERT_EQ(moves.size(), 2u);
  for (Move m : moves) {
    EXPECT_NE(m & kFiveMark, 0u);
    EXPECT_EQ(move_color(m), kColor1);
    EXPECT_EQ(point_y(move_square(m)), 1);
  }
  EXPECT_EQ(squares(moves), (std::vector<Move>{at(0, 1, kColor1), at(5, 1, kColor1)}) );
}

TEST(MoveGen, BlocksTheirOneFive) {
  auto b = Board::create(15, 15);
  // The X at x = 0 closes one end, so O can make five only at 5,1. The block is in X's colour yet
  // still carries kFiveMark.
  setup(*b, {"", "XOOOO.", "", "", "", "X.....X"}, kColor1);
  const std::vector<Move> moves = run(generate_threat_moves, *b);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0] & kPlayedMoveMask, at(5, 1, kColor1));
  EXPECT_NE(moves[0] & kFiveMark, 0u);
}

TEST(MoveGen, TheirOpenThreeSquareAloneHasNoStage) {
  auto b = Board::create(15, 15);
  setup(*b, {"", "", "", "", "", "", "", ".....OO", "", "", "", "", "", "", "X.....X"}, kColor1);
  // Makes sure that O really has a three-making square, so the empty list below is the generator's
  // choice and not a lack of threats.
  EXPECT_GT(b->state().class_count2[CLASS_THREE], 0);
  EXPECT_TRUE(run(generate_threat_moves, *b).empty());
}

TEST(MoveGen, TheirOneWinningFourIsAnsweredAtItsSquares) {
  // O.OO: the gap makes an open four (class 8), its completions are the two outer squares.
  auto b = Board::create(15, 15);
  setup(*b, {"", "", "", "", "", "", "", "...O.OO", "", "", "", "", "", "", "X.....X"}, kColor1);
  ASSERT_EQ(b->state().class_count2[CLASS_WIN_FOUR], 1);
  const std::vector<Move> moves = run(generate_threat_moves, *b);
  // The gap itself comes first, then the outer squares in rising order.
  EXPECT_EQ(squares(moves), (std::vector<Move>{at(4, 7, kColor1), at(2, 7, kColor1), at(7, 7, kColor1)}));
  EXPECT_EQ(move_color(moves[0]), kColor1);
  EXPECT_EQ(move_direction(moves[0]), kHorizontal);  // entry fields kept for the picker
}

TEST(MoveGen, AttacksPreferTheStrongestOwnThreat) {
  auto b = Board::create(15, 15);
  setup(*b, {"", "", "", "", "", "", "", "....XXX", "", "", "", "", "", "", "O.....O"}, kColor1);
  const std::vector<Move> moves = run(generate_attacks, *b);
  ASSERT_FALSE(moves.empty());
  // X could also make a plain four at x = 2 or x = 8, but only the two squares next to the three,
  // which make an open four, are listed.
  for (Move m : moves) EXPECT_EQ(move_threat_class(m), CLASS_WIN_FOUR);
  EXPECT_EQ(squares(moves).size(), 2u);
}

TEST(MoveGen, ExpandMaskWalksTheDirection) {
  // An entry at (7,7), vertical, with cells at offsets -2 and +1.
  const Move e = at(7, 7, kColor1) | (Move{kVertical} << 12) | (((1u << 3) | (1u << 6)) << 14);
  ScoredMove out[4];
  ScoredMove* end = expand_mask(e, out);
  ASSERT_EQ(end - out, 2);
  EXPECT_EQ(move_square(out[0].move), make_point(7, 5));
  EXPECT_EQ(move_square(out[1].move), make_point(7, 8));
  // Only the low ten bits, the square, may differ; the remaining fields are inherited from the
  // entry.
  EXPECT_EQ(out[0].move & ~Move{0x3ff}, e & ~Move{0x3ff});
}

TEST(MoveGen, TheirFourThreeBringsTheThreeMakingSquaresAroundIt) {
  auto b = Board::create(15, 15);
  // O has a four-three at (5,5); X has two stones that can make a three near the four's completion.
  setup(*b, {"", "", "", ".....O", ".....O", ".XOOO", "", "", "..X.X", "", "", "", "", "", "X"}, kColor1);
  // O at 5,5 would join the row 2 to 5, which the X at x = 1 closes on the left, and the column 3
  // to 5. The four's only completion is then 6,5, which must be among the answers.
  ASSERT_GT(b->state().class_count2[CLASS_FOUR_THREE], 0);
  const std::vector<Move> moves = run(generate_threat_moves, *b);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(move_square(moves[0]), make_point(5, 5));
  bool found_completion = false;
  for (Move m : moves) {
    EXPECT_EQ(move_color(m), kColor1);
    EXPECT_TRUE(b->on_board(move_square(m)));
    if (move_square(m) == make_point(6, 5)) found_completion = true;
  }
  EXPECT_TRUE(found_completion);
}

TEST(MoveGen, RandomPositionsStayOnEmptySquaresWithinBounds) {
  // The fixed seed repeats the same sequence on every run: sides of 11 to 20 cells, often unequal,
  // with 0 to 59 stones.
  std::mt19937 rng(5);
  for (int i = 0; i < 300; ++i) {
    auto b = Board::create(11 + static_cast<int>(rng() % 10), 11 + static_cast<int>(rng() % 10));
    const int stones = static_cast<int>(rng() % 60);
    for (int s = 0; s < stones; ++s) b->make_move(testing_support::random_move(*b, rng));
    for (Generator g : {generate_area_moves, generate_attacks, generate_threat_moves}) {
      const std::vector<Move> moves = run(g, *b);
      EXPECT_LE(moves.size(), static_cast<std::size_t>(kMaxThreatMoves));
      for (Move m : moves) {
        ASSERT_TRUE(b->on_board(move_square(m)));
        ASSERT_EQ(b->stone(move_square(m)), 0u);
        ASSERT_EQ(move_color(m), b->color_to_move());
      }
    }
  }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Their double three is answered only by a side without a four of its own to play first: with
// the threat flag set, stage 8 stays silent and the generator gives nothing.
TEST(MoveGen, DoubleThreeStageNeedsUsWithoutAThreat) {
  auto b = Board::create(7, 7);
  const int stones[][2] = {{2, 4}, {2, 2}, {5, 2}, {4, 4}, {4, 6}, {4, 0}, {4, 5}, {0, 4}, {3, 5}, {3, 6}, {3, 3}};
  Color c = kColor1;
  // The pairs are row first, hence y before x. Eleven stones alternating from colour 1 leave
  // colour 2 to move.
  for (const auto& [y, x] : stones) {
    b->make_move(move_of(make_point(x, y), c));
    c = c == kColor1 ? kColor2 : kColor1;
  }
  ASSERT_EQ(b->color_to_move(), kColor2);
  // These assertions guard the meaning of the empty result: their double three is there, nothing
  // stronger exists on either side and we have no double three, so the threat flag is what keeps
  // the stage silent.
  ASSERT_GT(b->state().class_count1[CLASS_DOUBLE_THREE], 0);  // their double three
  ASSERT_NE(b->state().threat2, 0);                            // and our own threat
  for (int cls = CLASS_FOUR_THREE; cls <= CLASS_FIVE; ++cls) {  // no earlier stage applies
    ASSERT_EQ(b->state().class_count1[cls], 0) << cls;
    ASSERT_EQ(b->state().class_count2[cls], 0) << cls;
  }
  ASSERT_EQ(b->state().class_count2[CLASS_DOUBLE_THREE], 0);
  EXPECT_TRUE(run(generate_threat_moves, *b).empty());
}

}  // namespace
}  // namespace korvel
