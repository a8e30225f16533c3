#include "search/move_picker.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <random>
#include <set>

#include "board/class_table.h"
#include "search/thread.h"
#include "support/engine_environment.h"

namespace korvel {
namespace {

struct PickerFixture : ::testing::Test {
  std::unique_ptr<HistoryTables> histories{new HistoryTables};
  SearchStack stack[kSearchStackSize] = {};
  SearchStack* ss = stack + kStackEntriesBelowRoot;
  std::unique_ptr<Board> board = Board::create(15, 15);

  void SetUp() override { histories->clear(); }
  void play(std::initializer_list<std::pair<int, int>> squares) {  // (y, x), colours alternate
    for (auto [y, x] : squares) board->make_move(move_of(make_point(x, y), board->color_to_move()));
  }
  std::vector<Move> all_moves(MovePicker& picker) {
    std::vector<Move> moves;
    while (Move m = picker.next(false)) moves.push_back(m);
    return moves;
  }
};

TEST_F(PickerFixture, EmptyBoardGivesTheCentreOnly) {
  MovePicker picker(*board, *histories, ss, 0, false);
  auto moves = all_moves(picker);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], move_of(make_point(7, 7), kColor1));
}

TEST_F(PickerFixture, EachSquareIsHandedOutOnceAndTheTableMoveFirst) {
  play({{7, 7}, {7, 8}, {8, 8}, {6, 6}, {8, 7}, {8, 6}, {9, 9}, {6, 8}});
  const Move tt_move = move_of(make_point(10, 10), board->color_to_move());
  ss->killer = tt_move;  // also the killer: still only once
  MovePicker picker(*board, *histories, ss, tt_move, false);
  auto moves = all_moves(picker);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves[0], tt_move);
  std::set<Point> squares;
  for (Move m : moves) {
    EXPECT_TRUE(squares.insert(move_square(m)).second) << "square " << move_square(m) << " twice";
    EXPECT_EQ(board->stone(move_square(m)), 0u);
    EXPECT_EQ(move_color(m), board->color_to_move());
  }
}

TEST_F(PickerFixture, UnusableTableMovesAreDropped) {
  play({{7, 7}, {7, 8}});
  const Move occupied = move_of(make_point(7, 7), board->color_to_move());
  const Move wrong_colour = move_of(make_point(0, 0), other_color(board->color_to_move()));
  const Move off_board = move_of(make_point(20, 3), board->color_to_move());
  for (Move bad : {occupied, wrong_colour, off_board}) {
    MovePicker picker(*board, *histories, ss, bad, false);
    EXPECT_EQ(picker.stage(), MovePicker::GENERATE_MAIN);
    for (Move m : all_moves(picker)) {
      EXPECT_NE(m, bad);
      EXPECT_EQ(move_color(m), board->color_to_move());
    }
  }
}

TEST_F(PickerFixture, HoldingTheStrongestThreatSkipsQuietMoves) {
  // Colour 1 has an open three: a square that makes an open four (class 8). Colour 2 has nothing.
  play({{7, 5}, {0, 0}, {7, 6}, {0, 14}, {7, 7}, {14, 0}});
  ASSERT_GT(board->state().class_count1[CLASS_WIN_FOUR], 0);
  EXPECT_TRUE(side_holds_strongest_threat(*board));
  ss->killer = move_of(make_point(3, 12), kColor1);  // a quiet move: must never come
  MovePicker picker(*board, *histories, ss, 0, false);
  for (Move m : all_moves(picker)) {
    const Point p = move_square(m);
    EXPECT_GE(board->class1(p), CLASS_THREE) << point_y(p) << "," << point_x(p);
  }
  EXPECT_EQ(picker.stage(), MovePicker::EXHAUSTED);
}

TEST_F(PickerFixture, DefenceStagesAnswerTheThreatAndStopAtAFive) {
  // Colour 2 has a four (one square makes five); colour 1 to move must block it.
  play({{0, 0}, {7, 3}, {0, 14}, {7, 4}, {14, 0}, {7, 5}, {14, 14}, {7, 6}, {7, 2}});
  board->flip_side_to_move();  // colour 1 to move after all
  ASSERT_TRUE(board->must_defend());
  MovePicker defence(*board, *histories, ss, 0, true);
  auto moves = all_moves(defence);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(move_square(moves[0]), make_point(7, 7));

  // With a five on the board only the table move is left to try.
  auto five = Board::create(15, 15);
  for (int x = 3; x <= 7; ++x) {
    five->make_move(move_of(make_point(x, 7), kColor2));
    five->make_move(move_of(make_point(x, 0), kColor1));
  }
  ASSERT_GT(five->state().class_count2[CLASS_FIVE], 0);
  const Move tt_move = move_of(make_point(10, 10), five->color_to_move());
  MovePicker after_five(*five, *histories, ss, tt_move, true);
  auto left = all_moves(after_five);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], tt_move);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Every node of the path to ply 128 keeps a picker (and a variation buffer) in its frame, and the
// tactical search continues the path in the same way: the search thread's stack must hold them
// all with room to spare.
TEST(SearchThreadStack, HoldsAPickerPerPlyUpToTheLimit) {
  constexpr std::size_t kFrameOverhead = 4096;  // locals, variation buffer, saved registers
  const std::size_t deepest_path = (kMaxPly + 2) * (sizeof(MovePicker) + kFrameOverhead);
  EXPECT_GE(kSearchThreadStackBytes, 2 * deepest_path) << "picker " << sizeof(MovePicker) << " bytes";
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// A crowded board full of threats for both sides: the defence list can hold many entries per
// square, and every one must fit the picker's list and come out once.
TEST_F(PickerFixture, CrowdedBoardsFitTheListAndHandOutEachSquareOnce) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    board = Board::create(20, 20);
    for (int stones = 0; stones < 220; ++stones) {
      const Point p = make_point(static_cast<int>(random() % 20), static_cast<int>(random() % 20));
      if (board->stone(p) != 0) continue;
      board->make_move(move_of(p, board->color_to_move()));
      const BoardState& st = board->state();
      if (st.class_count1[CLASS_FIVE] || st.class_count2[CLASS_FIVE]) {
        board->undo_move(0);  // keep the game open
        continue;
      }
    }
    for (bool defend : {false, true}) {
      MovePicker picker(*board, *histories, ss, 0, defend);
      std::set<Point> squares;
      for (Move m = picker.next(false); m != 0; m = picker.next(false)) {
        EXPECT_TRUE(squares.insert(move_square(m)).second);
        EXPECT_EQ(board->stone(move_square(m)), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace korvel
