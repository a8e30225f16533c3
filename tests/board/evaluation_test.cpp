/*
 * Pins the static evaluation to hand-worked numbers: the per-square position values, the eval that
 * stones add to, and the score that evaluate derives from it for the side to move. Later tests
 * place small shapes and vary the side to move or the offset, so that each effect shows up alone,
 * and the last one checks that a win in hand overrides the ordinary score.
 */
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/class_table.h"
#include "board_test_util.h"

namespace korvel {
namespace {

using testing_support::setup;

TEST(PositionTable, KnownBoards) {
  std::int32_t values[kSquareSlots];
  EXPECT_EQ(compute_position_values(15, 15, values), 762);
  EXPECT_EQ(values[make_point(0, 0)], -630);
  EXPECT_EQ(values[make_point(14, 14)], -630);
  EXPECT_EQ(values[make_point(7, 7)], 806);
  EXPECT_EQ(values[make_point(15, 0)], 0);  // off the board
  EXPECT_EQ(ray_count(15, 15, 0, 0), 0);
  EXPECT_EQ(ray_count(15, 15, 1, 1), 3);
  EXPECT_EQ(ray_count(15, 15, 0, 4), 2);
  EXPECT_EQ(ray_count(15, 15, 4, 4), 8);

  // On both sizes a value plus the returned mean gives the same sums, 132 in the corner (762 -
  // 630, 938 - 806) and 1568 at the centre (762 + 806, 938 + 630), so the values are weights less
  // their mean.
  EXPECT_EQ(compute_position_values(20, 20, values), 938);
  EXPECT_EQ(values[make_point(0, 0)], -806);
  EXPECT_EQ(values[make_point(10, 10)], 630);

  EXPECT_EQ(compute_position_values(5, 5, values), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(ray_count(5, 5, x, y), 0);
      EXPECT_EQ(values[make_point(x, y)], 0);
    }
  EXPECT_EQ(compute_position_values(0, 0, values), 0);  // no board, no division
}

TEST(Evaluation, EmptyBoardAndSingleStones) {
  auto b = Board::create(15, 15);
  EXPECT_EQ(b->evaluate(), 0);
  b->make_move(move_of(make_point(7, 7), kColor1));
  // The two stones share an anti-diagonal but stand five apart, beyond the four cells a pattern
  // window reaches, so neither alters the other's values.
  b->make_move(move_of(make_point(2, 12), kColor2));
  const std::int32_t eval = b->state().eval;
  // Colour 1 stone at the centre: 806 + 7 * 4 * 140; colour 2 near a corner.
  EXPECT_EQ(eval, 806 + 7 * 4 * 140 - (b->position_value(make_point(2, 12)) +
                                       7 * (b->entry(make_point(2, 12), 0).value2 + b->entry(make_point(2, 12), 1).value2 +
                                            b->entry(make_point(2, 12), 2).value2 + b->entry(make_point(2, 12), 3).value2)));
  EXPECT_EQ(b->evaluate(), eval * 4 / 32);
  b->set_side_to_move(0);
  EXPECT_EQ(b->evaluate(), -(eval * 4 / 32));
}

TEST(Evaluation, SideToMoveWeighsThreatsMore) {
  auto b = Board::create(15, 15);
  setup(*b, {"", "", "", "...XX", "", "", "", "", "", "", "", "", "O.....O......O"}, kColor1);
  const Value x_to_move = b->evaluate();
  b->set_side_to_move(0);
  const Value o_to_move = b->evaluate();
  EXPECT_GT(b->state().class_count1[CLASS_THREE], 0);
  // If threats weighed the same whoever is to move, the two scores would be exact negatives and
  // sum to zero.
  EXPECT_NE(x_to_move, -o_to_move);
  EXPECT_GT(x_to_move + o_to_move, 0);  // X's threes count more when X is to move
}

TEST(Evaluation, ThreadOffsetIsSubtractedFromColourOnesView) {
  // The offset lowers colour 1's score, so it raises colour 2's when colour 2 is to move.
  for (Color to_move : {kColor1, kColor2}) {
    auto src = Board::create(15, 15);
    setup(*src, {"", "", "", "", "", "", "", ".......XO"}, to_move);
    auto b = Board::create(15, 15);
    const std::int32_t offset = 800;
    // b takes its stones and side to move from src alone. Its eval is 0, so the score is just the
    // offset: 800 * 4 / 32 = 100.
    b->copy_history_from(*src, &offset);
    EXPECT_EQ(b->state().eval, 0);
    EXPECT_EQ(b->evaluate(), to_move == kColor1 ? -800 * 4 / 32 : 800 * 4 / 32) << int{to_move};
  }
}

TEST(Evaluation, WinsComeFirst) {
  auto b = Board::create(15, 15);
  setup(*b, {"", "", "XXXX", "", "OOO"}, kColor1);
  EXPECT_EQ(b->evaluate_with_wins(), 31999);
}

}  // namespace
}  // namespace korvel
