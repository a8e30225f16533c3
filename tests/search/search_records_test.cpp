#include "search/search_records.h"

#include <gtest/gtest.h>

#include "support/engine_environment.h"

namespace korvel {
namespace {

// A root move whose last finished search gave `score` at `depth` (depth 0: never scored).
RootMove root_move(Move m, Value score, int depth) {
  RootMove rm(m);
  if (depth > 0) rm.set_score(score, depth);
  return rm;
}

struct RecordsFixture : ::testing::Test {
  std::unique_ptr<Board> board = Board::create(15, 15);
  void SetUp() override { board->make_move(move_of(make_point(7, 7), kColor1)); }
  Move reply(int x, int y) const { return move_of(make_point(x, y), kColor2); }
};

TEST_F(RecordsFixture, OneVariationGivesThePositionAfterTheBestMove) {
  std::vector<RootMove> moves{root_move(reply(8, 8), 120, 12), root_move(reply(6, 6), 50, 12)};
  auto records = collect_search_records(*board, -32001, 32001, moves, 1);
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
    std::vector<RootMove> moves{root_move(reply(8, 8), c.best, 5)};
    auto records = collect_search_records(*board, -32001, 32001, moves, 1);
    ASSERT_EQ(records.size(), 2u) << c.best;
    EXPECT_EQ(records[0].score(), c.root_score);
    EXPECT_EQ(records[0].label(), c.label);
    EXPECT_EQ(records[0].depth(), 6);
    EXPECT_EQ(records[1].label(), c.best > 0 ? kLabelWin : kLabelLoss);
  }
}

TEST_F(RecordsFixture, VariationsKeepTheDepthTheyWereSearchedToAndUnscoredMovesAreLeftOut) {
  // Stopped during depth 4: variation 0 finished it, variation 1 keeps its depth-3 result (its
  // current score is the fail-low marker of the interrupted iteration), variation 2 never had one.
  std::vector<RootMove> moves{root_move(reply(8, 8), 30, 4), root_move(reply(6, 6), 20, 3),
                              root_move(reply(6, 8), 0, 0)};
  moves[1].score = -32001;
  auto records = collect_search_records(*board, -32001, 32001, moves, 3);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].score(), -30);
  EXPECT_EQ(records[0].depth(), 4);
  EXPECT_EQ(records[1].score(), -20);
  EXPECT_EQ(records[1].depth(), 3);
}

TEST_F(RecordsFixture, ASearchStoppedBeforeAnyScoreRecordsNothing) {
  // Stopped before root move 0 was scored: without the guard the root became a proven win.
  for (std::uint64_t multi_pv : {1u, 3u}) {
    std::vector<RootMove> moves{root_move(reply(8, 8), 0, 0), root_move(reply(6, 6), 0, 0)};
    EXPECT_TRUE(collect_search_records(*board, -32001, 32001, moves, multi_pv).empty());
  }
}

}  // namespace
}  // namespace korvel
