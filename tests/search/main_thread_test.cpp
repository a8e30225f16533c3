// The search thread around the search: per-search state, node counting, multi-PV after a stop,
// the answer when there is nothing to search, and writes that must wait for the thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <initializer_list>
#include <thread>

#include "board/board.h"
#include "platform/clock.h"
#include "search/fixed_search.h"
#include "search/root_moves.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {
namespace {

struct Stone {
  int y, x;
  Color color;
};

std::unique_ptr<Board> position(int size, std::initializer_list<Stone> stones) {
  auto board = Board::create(size, size);
  for (const Stone& s : stones) board->make_move(move_of(make_point(s.x, s.y), s.color));
  return board;
}

SearchLimits depth_limits(const Board& board, int depth) {
  SearchLimits limits;
  limits.max_depth = depth;
  limits.board_cells = board.height() * board.width();
  limits.start_time = platform::now_ms();
  return limits;
}

void run_search(const Board& board, const SearchLimits& limits) {
  ThreadPool& pool = thread_pool();
  pool.clear_histories();
  pool.begin_search(board, limits, nullptr, false);
  pool.wait_until_idle();
}

// The stability of the best move is measured within one search. A search whose only root move
// is the previous search's best must still count that move as new at depth 1, and make the same
// decision whatever was searched before it.
TEST(MainThreadSearch, EachSearchDecidesOnTimeFromScratch) {
  auto board = position(15, {{7, 7, 1}, {7, 8, 2}, {8, 8, 1}, {6, 6, 2}, {8, 7, 1}, {8, 6, 2}});
  transposition_table().clear();
  run_search(*board, depth_limits(*board, 8));
  const MainThread& main = *thread_pool().main();
  const Move best = main.decision.last_best_move;
  ASSERT_GE(main.decision.last_best_move_depth, 2) << "the fixture needs a best move found after depth 1";

  SearchLimits only_best = depth_limits(*board, 3);
  only_best.search_moves = {best};
  run_search(*board, only_best);
  const MainThread::TimeDecision after_other_best = main.decision;
  EXPECT_EQ(after_other_best.last_best_move, best);
  EXPECT_EQ(after_other_best.last_best_move_depth, 1);

  // The same search again, this time after a search that ended on another move.
  SearchLimits other = depth_limits(*board, 3);
  for (Move m : generate_root_candidates(*board))
    if (move_square(m) != move_square(best) && other.search_moves.empty()) other.search_moves = {m};
  run_search(*board, other);
  ASSERT_NE(main.decision.last_best_move, best);
  run_search(*board, only_best);
  EXPECT_EQ(main.decision.last_best_move_depth, after_other_best.last_best_move_depth);
  EXPECT_EQ(main.decision.limit_ms, after_other_best.limit_ms);
}

// Trying the root moves out in the filter is no search: the board's node count stays.
TEST(MainThreadSearch, RootListMovesAreNotCountedAsNodes) {
  auto board = position(15, {{7, 7, 1}, {7, 8, 2}, {8, 8, 1}});
  const std::uint64_t before = board->nodes();
  const auto moves = build_root_moves(*board, SearchLimits{}, SearchSettings{});
  ASSERT_GT(moves.size(), 1u);
  EXPECT_EQ(board->nodes(), before);
}

// A stop in the middle of a multi-variation iteration still runs through every variation, so the
// final order and report treat them alike.
TEST(MainThreadSearch, AStopStillVisitsEveryVariation) {
  auto board = position(15, {{7, 7, 1}, {7, 8, 2}, {8, 8, 1}, {6, 6, 2}});
  ThreadPool& pool = thread_pool();
  pool.set_multi_pv(3);
  for (std::int64_t nodes : {3000, 20000, 70000}) {
    SearchLimits limits = depth_limits(*board, 0);
    limits.max_nodes = nodes;  // stops the search deterministically somewhere inside an iteration
    transposition_table().clear();
    run_search(*board, limits);
    const MainThread& main = *pool.main();
    EXPECT_EQ(main.pv_index, 3u) << nodes;
    EXPECT_TRUE(std::is_sorted(main.root_moves.begin(), main.root_moves.begin() + 3)) << nodes;
  }
  pool.set_multi_pv(1);
}

TEST(MainThreadSearch, FallbackAnswerIsAnEmptySquareNotBlockedWherePossible) {
  auto empty = Board::create(5, 5);
  auto one_stone = position(5, {{0, 0, 1}});
  auto full = Board::create(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) full->make_move(move_of(make_point(x, y), (x + 2 * y) % 4 < 2 ? kColor1 : kColor2));
  std::vector<std::uint32_t> everything;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) everything.push_back(make_point(x, y));
  struct Case {
    const char* name;
    const Board* board;
    std::vector<std::uint32_t> blocked;
    Move expected;
  };
  const Case cases[] = {
      {"empty board", empty.get(), {}, move_of(make_point(0, 0), kColor1)},
      {"square 0 taken", one_stone.get(), {}, move_of(make_point(1, 0), kColor2)},
      {"blocked squares skipped", one_stone.get(), {make_point(1, 0), make_point(2, 0)}, move_of(make_point(3, 0), kColor2)},
      {"every square blocked", one_stone.get(), everything, move_of(make_point(1, 0), kColor2)},
      {"full board", full.get(), {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fallback_move(*c.board, c.blocked), c.expected) << c.name;
}

// The count of variations is read by the search thread after its answer: a new count waits.
TEST(MainThreadSearch, SettingTheVariationCountWaitsForTheSearchThread) {
  auto board = position(15, {{7, 7, 1}});
  ThreadPool& pool = thread_pool();
  SearchLimits limits = depth_limits(*board, 2);
  limits.infinite = 1;  // holds the search until it is stopped
  pool.begin_search(*board, limits, nullptr, false);
  auto setter = std::async(std::launch::async, [&pool] { pool.set_multi_pv(2); });
  EXPECT_EQ(setter.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(pool.multi_pv, 1u);
  pool.stop = true;
  setter.get();
  EXPECT_EQ(pool.multi_pv, 2u);
  pool.set_multi_pv(1);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// A table resized during a game is committed in the background; a search without a clock waits
// for it, so that the same commands always search with the same table.
TEST(MainThreadSearch, ASearchWithoutAClockUsesTheTableLastAskedFor) {
  TranspositionTable& table = transposition_table();
  const std::uint32_t before = table.cluster_count();
  const std::uint64_t budget = std::uint64_t{before} * 64 * 8;  // eight times the current table
  ASSERT_TRUE(table.resize(budget, TranspositionTable::Commit::IN_BACKGROUND).bytes > 0);
  auto board = Board::create(15, 15);
  board->make_move(move_of(make_point(7, 7), kColor1));
  run_search(*board, depth_limits(*board, 1));
  EXPECT_EQ(table.cluster_count(), cluster_count_for_budget(budget));
  table.resize(std::uint64_t{before} * 64);
  EXPECT_EQ(table.cluster_count(), before);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The clock and the node limit are checked on entry to the main thread's nodes: every
// min(limit / 1024, 1024) nodes with a node limit, so the search ends just past it, and every
// 1024 nodes otherwise, where a turn limit of 1 ms ends a depth-limited search at the first check.
TEST(MainThreadSearch, ClockChecksEndTheSearchAtItsLimits) {
  auto board = position(15, {{7, 7, 1}, {7, 8, 2}, {8, 8, 1}, {6, 6, 2}});
  ThreadPool& pool = thread_pool();
  for (std::int64_t limit : {3000, 40000}) {
    SearchLimits limits = depth_limits(*board, 0);
    limits.max_nodes = limit;
    transposition_table().clear();
    run_search(*board, limits);
    const std::uint64_t interval = static_cast<std::uint64_t>(limit) / 1024;
    EXPECT_GE(pool.total_nodes(), static_cast<std::uint64_t>(limit)) << limit;
    // A few checks' worth of nodes past the limit (the depth-0 searches are not checked).
    EXPECT_LT(pool.total_nodes(), static_cast<std::uint64_t>(limit) + 8 * interval + 64) << limit;
  }
  SearchLimits turn = depth_limits(*board, 28);
  turn.turn_time = 1;
  transposition_table().clear();
  run_search(*board, turn);
  EXPECT_LT(pool.total_nodes(), 20000u);  // a depth-28 search would visit millions
  EXPECT_LT(pool.main()->completed_depth, 28);
}

}  // namespace
}  // namespace korvel
