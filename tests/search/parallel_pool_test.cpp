// The pool with helpers, below the protocol: its size limits, node counts summed over threads,
// and a change of board size reaching every thread.
#include <gtest/gtest.h>

#include "board/board.h"
#include "search/fixed_search.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {
namespace {

// The pool is process-wide: each test leaves it with one thread, as the other tests expect.
struct PoolOfOne {
  ~PoolOfOne() { thread_pool().set_size(1, 1); }
};

TEST(ParallelPool, SizeIsClampedToOneToSixtyFour) {
  PoolOfOne restore;
  ThreadPool& pool = thread_pool();
  const std::pair<std::int64_t, std::uint64_t> cases[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {64, 64}, {65, 64}, {1ll << 40, 64}};
  for (const auto& [asked, size] : cases) {
    pool.set_size(asked, 2);
    EXPECT_EQ(pool.size, size) << asked;
    EXPECT_EQ(pool.multi_pv, 2u);
  }
}

TEST(ParallelPool, NodesAreSummedOverThreadsAndBoardSizesFollowTheRoot) {
  PoolOfOne restore;
  ThreadPool& pool = thread_pool();
  pool.set_size(2, 1);
  for (int size : {15, 20, 9}) {
    auto board = Board::create(size, size);
    board->make_move(move_of(make_point(size / 2, size / 2), kColor1));
    board->make_move(move_of(make_point(size / 2 + 1, size / 2), kColor2));
    transposition_table().clear();
    const FixedSearchResult result = search_fixed_depth(*board, 10);
    EXPECT_EQ(result.nodes, pool.total_nodes());
    // The helper searched too, on a board of the root's size (the sum is more than the main
    // thread's own count).
    EXPECT_GT(result.nodes, pool.main()->board->nodes()) << size;
    EXPECT_EQ(pool.main()->board->height(), size);
    EXPECT_TRUE(board->on_board(move_square(result.best_move))) << size;
  }
}

IterationResult result(int depth, Value score, Move first_move = move_of(make_point(7, 7), kColor1)) {
  IterationResult r;
  r.depth = depth;
  r.score = score;
  r.pv[0] = first_move;
  r.pv_length = 1;
  return r;
}

TEST(ParallelPool, AHelperAnswersOnlyWhenDeeperAndBetter) {
  const IterationResult none;  // a helper that completed no iteration yet
  struct Case {
    const char* what;
    std::vector<IterationResult> results;  // the main thread's first
    std::size_t chosen;
  };
  const Case cases[] = {
      {"main thread alone", {result(12, 50)}, 0},
      {"deeper and better", {result(12, 50), result(13, 60)}, 1},
      {"deeper but worse", {result(12, 50), result(14, 40)}, 0},
      {"better but not deeper", {result(12, 50), result(12, 90)}, 0},
      {"equal", {result(12, 50), result(12, 50)}, 0},
      {"helper without a result", {result(0, RootMove::kNoScore), none}, 0},
      {"main stopped in its first iteration", {result(0, RootMove::kNoScore), result(2, -10)}, 1},
      {"each must beat the one chosen so far", {result(10, 0), result(12, 30), result(11, 80), result(13, 40)}, 3},
      {"a later helper deeper only than the main", {result(10, 0), result(14, 30), result(12, 80)}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_answering_result(c.results), c.chosen) << c.what;
}

}  // namespace
}  // namespace korvel
