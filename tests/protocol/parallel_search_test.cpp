// The same flows as with one search thread, with 2 and 4: helpers search beside the main thread,
// and every way a search ends (its limit, YXSTOP, END, a ponder hit or miss, the node limit) must
// end them all before the answer. Run under ThreadSanitizer with the other threaded tests.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "protocol/protocol.h"
#include "search/thread.h"
#include "search/thread_memory.h"
#include "support/engine_environment.h"
#include "support/live_protocol.h"
#include "tt/transposition_table.h"

namespace korvel {
namespace {

using testing::is_move_answer;
using testing::LiveProtocol;
using testing::empty_square;
using testing::Square;
using testing::start_long_search;

// The pool is process-wide: every test leaves it with one thread, as the other tests expect.
struct PoolOfOne {
  ~PoolOfOne() { thread_pool().set_size(1, 1); }
};

class ParallelSearch : public ::testing::TestWithParam<int> {
 protected:
  std::string threads_info() const { return "info thread_num " + std::to_string(GetParam()); }
  PoolOfOne restore_;
};

// After an answer the pool becomes idle (the helpers are joined right after it), and then no
// thread searches any more: the summed node count no longer moves.
void expect_all_threads_stopped() {
  ASSERT_TRUE(thread_pool().wait_until_idle_for(std::chrono::seconds(20)));
  const std::uint64_t nodes = thread_pool().total_nodes();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(thread_pool().total_nodes(), nodes);
}

// Answers the centre quickly, then ponders on a free square with a 300 ms turn; returns it.
Square answer_then_ponder(LiveProtocol& live, const std::string& threads_info) {
  live.send(threads_info);
  live.send("start 15");
  live.send("info max_depth 3");
  EXPECT_GE(live.send_and_answer("turn 7,7"), 0);
  const Square pondered = empty_square(live.protocol.board());
  live.send("info max_depth 28");  // the guess runs until the manager's move decides it
  live.send("info timeout_turn 300");
  live.send("ponder " + pondered.text());
  EXPECT_TRUE(LiveProtocol::wait_until([&] { return live.protocol.pondering.load(); }));
  return pondered;
}

TEST_P(ParallelSearch, ThreadNumSizesThePoolAndADepthSearchAnswers) {
  LiveProtocol live;
  live.send(threads_info());
  live.send("start 15");
  live.send("info max_depth 6");
  const int answer = live.send_and_answer("turn 7,7");
  ASSERT_GE(answer, 0);
  EXPECT_EQ(thread_pool().size, static_cast<std::uint64_t>(GetParam()));
  EXPECT_EQ(live.protocol.board().ply(), 2);
  expect_all_threads_stopped();
  const std::string report = live.sink.lines()[answer - 1];
  EXPECT_EQ(report.rfind("MESSAGE depth ", 0), 0u) << report;
}

TEST_P(ParallelSearch, YxstopAndEndStopEveryThread) {
  {
    LiveProtocol live;
    live.send(threads_info());
    start_long_search(live);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t from = live.sink.size();
    live.send("yxstop");
    ASSERT_GE(live.sink.wait_for(is_move_answer, from), 0);
    expect_all_threads_stopped();
  }
  LiveProtocol live;
  start_long_search(live);
  live.send("end");
  EXPECT_TRUE(LiveProtocol::wait_until([&] { return live.finished.load(); }));
  EXPECT_TRUE(thread_pool().wait_until_idle_for(std::chrono::seconds(20)));
  expect_all_threads_stopped();
}

TEST_P(ParallelSearch, PonderHitPlaysAndPonderMissSearchesTheRealMove) {
  for (const bool hit : {true, false}) {
    LiveProtocol live;
    const Square pondered = answer_then_ponder(live, threads_info());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Read while the guess is on the board and the loop waits: no command is being handled.
    const Square played = hit ? pondered : empty_square(live.protocol.board(), pondered);
    ASSERT_GE(live.send_and_answer("turn " + played.text()), 0) << (hit ? "hit" : "miss");
    EXPECT_EQ(live.protocol.board().ply(), 4);
    EXPECT_EQ(live.protocol.board().stone(played.point()), kColorBits2);
    expect_all_threads_stopped();
  }
}

TEST_P(ParallelSearch, TheNodeLimitCountsEveryThread) {
  LiveProtocol live;
  live.send(threads_info());
  live.send("start 15");
  live.send("info max_node 20000");
  live.send("info max_depth 28");
  const int answer = live.send_and_answer("turn 7,7");
  ASSERT_GE(answer, 0);
  const std::uint64_t nodes = thread_pool().total_nodes();
  // Every thread checks the sum now and then (the main thread every 19 of its nodes, a helper
  // every 1024) and the sum lags by up to one interval per thread; with more threads than cores
  // a thread may also be held off the processor just before its check.
  EXPECT_GE(nodes, 20000u);
  EXPECT_LT(nodes, 20000u + 4096u * static_cast<std::uint64_t>(GetParam()));
}

// A guess obeys no limit but the manager's next command: helpers far past the node limit must not
// end it, or its guessed stone would stay on the board when the manager plays another move.
TEST_P(ParallelSearch, TheNodeLimitDoesNotEndAGuessAndPlayTakesTheGuessBack) {
  LiveProtocol live;
  live.send("info max_node 3000");
  const Square pondered = answer_then_ponder(live, threads_info());
  // The published counts: the threads are still searching.
  EXPECT_TRUE(LiveProtocol::wait_until([] { return thread_pool().published_total() > 30000; }));
  EXPECT_TRUE(live.protocol.pondering);
  const Square played = empty_square(live.protocol.board(), pondered);
  const std::size_t from = live.sink.size();
  live.send("play " + played.text());
  live.send("about");  // once its reply is out, the loop waits for input and the board is still
  ASSERT_GE(live.sink.wait_for([](const std::string& l) { return l.rfind("name=", 0) == 0; }, from), 0);
  EXPECT_FALSE(live.protocol.pondering);
  EXPECT_EQ(live.protocol.board().ply(), 3);
  EXPECT_EQ(live.protocol.board().stone(pondered.point()), 0);
  EXPECT_EQ(live.protocol.board().stone(played.point()), kColorBits1);
  expect_all_threads_stopped();
}

TEST_P(ParallelSearch, ResizingWhilePonderingEndsTheGuessAndTheNextSearchUsesTheNewPool) {
  LiveProtocol live;
  answer_then_ponder(live, threads_info());
  const int resized = GetParam() == 2 ? 4 : 2;
  live.send("info thread_num " + std::to_string(resized));
  live.send("start 20");  // a board of another size for every thread
  ASSERT_GE(live.send_and_answer("turn 10,10"), 0);
  EXPECT_EQ(thread_pool().size, static_cast<std::uint64_t>(resized));
  EXPECT_EQ(live.protocol.board().ply(), 2);
  expect_all_threads_stopped();
}

TEST_P(ParallelSearch, SeveralVariationsAreReportedWithHelpers) {
  LiveProtocol live;
  live.send(threads_info());
  live.send("start 15");
  live.send("info max_depth 5");
  live.send("turn 7,7");
  ASSERT_GE(live.sink.wait_for(is_move_answer), 0);
  const std::size_t from = live.sink.size();
  live.send("yxnbest 3");
  ASSERT_GE(live.sink.wait_for([](const std::string& l) { return l.find("multipv 3") != std::string::npos; }, from), 0);
  expect_all_threads_stopped();
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelSearch, ::testing::Values(2, 4));

// INFO max_memory is shared: the helpers' memory comes off it and the table gets what is left.
TEST(ParallelMemory, HelpersComeOffMaxMemoryAndTooManyAreRefused) {
  PoolOfOne restore;
  CaptureSink sink;
  Protocol protocol{15, make_string_source(""), sink};
  constexpr std::uint64_t kBudget = 128u << 20;
  protocol.dispatch("info max_memory " + std::to_string(kBudget));
  protocol.dispatch("info thread_num 4");
  transposition_table().finish_pending();
  EXPECT_EQ(thread_pool().size, 4u);
  const std::uint64_t rest = process_base_bytes() + 3 * helper_thread_bytes();
  const std::uint64_t table = std::uint64_t{cluster_count_for_budget(kBudget - rest)} * 32;
  EXPECT_EQ(transposition_table().table_bytes(), table);
  EXPECT_LE(rest + table, kBudget);
  EXPECT_TRUE(sink.lines().empty());

  protocol.dispatch("info thread_num 64");  // 63 helpers do not fit in 128 MiB
  const std::int64_t fitted = plan_search_memory(kBudget, 64).threads;
  EXPECT_LT(fitted, 64);
  EXPECT_EQ(thread_pool().size, static_cast<std::uint64_t>(fitted));
  EXPECT_EQ(sink.lines(), std::vector<std::string>{"ERROR not enough memory for 64 search threads, using " +
                                                   std::to_string(fitted)});
  protocol.dispatch("info thread_num 1");
  protocol.dispatch("info max_memory 5242880");  // the table of the other tests
  transposition_table().finish_pending();
}

}  // namespace
}  // namespace korvel
