#include "search/search_records.h"

#include <gtest/gtest.h>

#include "support/engine_environment.h"

namespace korvel {
namespace {

RootMove root_move(Move m, Value score, Value previous = RootMove::kNoScore) {
  RootMove rm(m);
  rm.score = score;
  rm.previous_score = previous;
  return rm;
}

struct RecordsFixture : ::testing::Test {
  std::unique_ptr<Board> board = Board::create(15, 15);
  void SetUp() override { board->make_move(move_of(make_point(7, 7), kColor1)); }
  Move reply(int x, int y) const { return move_of(make_point(x, y), kColor2); }
};

TEST_F(RecordsFixture, OneVariationGivesThePositionAfterTheBestMove) {
  std::vector<RootMove> moves{root_move(reply(8, 8), 120), root_move(reply(6, 6), 50)};
  auto records = collect_search_records(*board, 12, -32001, 32001, moves, 1, 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].score(), -120);
  EXPECT_EQ(records[0].depth(), 12);
  EXPECT_EQ(records[0].label(), kLabelSearched);
  std::vector<Move> after{move_of(make_point(7, 7), kColor1), reply(8, 8)};
  EXPECT_TRUE(compare_keys(records[0], make_db_record(after, 15, 15)) == 0);
  EXPECT_EQ(board->ply(), 1);  // taken back
}

TEST_F(RecordsFixture, ProvenRootScoresAddTheRootPosition) {
  struct Case {
    Value best;
    std::int16_t root_score;
    std::uint8_t label;
  };
  for (const Case& c : {Case{-31744, 31743, kLabelSearched}, Case{-31900, 31899, kLabelWin}, Case{31990, -31991, kLabelLoss}}) {
    std::vector<RootMove> moves{root_move(reply(8, 8), c.best)};
    auto records = collect_search_records(*board, 5, -32001, 32001, moves, 0, 1);
    ASSERT_EQ(records.size(), 2u) << c.best;
    EXPECT_EQ(records[0].score(), c.root_score);
    EXPECT_EQ(records[0].label(), c.label);
    EXPECT_EQ(records[0].depth(), 6);
    EXPECT_EQ(records[1].label(), c.best > 0 ? kLabelWin : kLabelLoss);
  }
}

TEST_F(RecordsFixture, UnsearchedVariationsAtDepthOneAndUnscoredMovesAreLeftOut) {
  std::vector<RootMove> moves{root_move(reply(8, 8), 30), root_move(reply(6, 6), 20, 10),
                              root_move(reply(6, 8), RootMove::kNoScore, 5)};
  EXPECT_EQ(collect_search_records(*board, 1, -32001, 32001, moves, 0, 3).size(), 1u);
  // Deeper: variation 1 was searched (score 20 at depth 4), variation 2 keeps depth 3's score.
  auto records = collect_search_records(*board, 4, -32001, 32001, moves, 1, 3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].score(), -20);
  EXPECT_EQ(records[1].depth(), 4);
  EXPECT_EQ(records[2].score(), -5);
  EXPECT_EQ(records[2].depth(), 3);
}

TEST_F(RecordsFixture, ASearchStoppedBeforeAnyScoreRecordsNothing) {
  // Stopped before root move 0 was scored: without the guard the root became a proven win.
  for (std::uint64_t multi_pv : {1u, 3u}) {
    std::vector<RootMove> moves{root_move(reply(8, 8), RootMove::kNoScore), root_move(reply(6, 6), RootMove::kNoScore)};
    EXPECT_TRUE(collect_search_records(*board, 1, -32001, 32001, moves, 0, multi_pv).empty());
  }
}

}  // namespace
}  // namespace korvel
