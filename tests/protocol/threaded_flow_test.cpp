// Commands that meet a running search or ponder search from the other thread: END, YXSTOP, INFO,
// a database query, a ponder hit and a miss. These are the paths where the command loop, the
// search thread and the reader share state, so they also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "search/thread.h"
#include "support/engine_environment.h"
#include "support/live_protocol.h"

namespace korvel {
namespace {

using testing::is_move_answer;
using testing::LiveProtocol;
using testing::empty_square;
using testing::Square;
using testing::start_long_search;

auto equals(const std::string& text) {
  return [text](const std::string& line) { return line == text; };
}

// Answers one move quickly, then ponders on an opponent square that the manager names.
void start_pondering(LiveProtocol& live, Square& pondered) {
  live.send("start 15");
  live.send("info max_depth 3");
  ASSERT_GE(live.send_and_answer("turn 7,7"), 0);
  pondered = empty_square(live.protocol.board());
  live.send("ponder " + pondered.text());
  ASSERT_TRUE(LiveProtocol::wait_until([&] { return live.protocol.pondering.load(); }));
}

// END in the input, or a request from outside while the input stays open (a SIGTERM): the same
// ending.
TEST(ThreadedFlow, EndDuringASearchOrPonderingEndsTheLoop) {
  for (const bool requested : {false, true}) {
    for (const bool ponder : {false, true}) {
      SCOPED_TRACE(requested ? "an end requested from outside" : "END");
      LiveProtocol live;
      Square pondered;
      if (ponder)
        start_pondering(live, pondered);
      else
        start_long_search(live);
      if (requested)
        live.protocol.end_requester()();
      else
        live.send("end");
      EXPECT_TRUE(LiveProtocol::wait_until([&] { return live.finished.load(); })) << (ponder ? "pondering" : "searching");
      EXPECT_FALSE(live.protocol.searching);
      thread_pool().stop = true;  // after a failure: the reader takes nothing after END, so end it here
    }
  }
}

TEST(ThreadedFlow, YxstopEndsASearchWithAnAnswerOnAnEmptySquare) {
  LiveProtocol live;
  start_long_search(live);
  const std::size_t from = live.sink.size();
  live.send("yxstop");
  const int answer = live.sink.wait_for(is_move_answer, from);
  ASSERT_GE(answer, 0);
  EXPECT_NE(live.sink.lines()[answer], "7,7");
  EXPECT_EQ(live.protocol.board().ply(), 2);
}

TEST(ThreadedFlow, DatabaseQueryIsAnsweredWhileTheSearchGoesOn) {
  const auto dir = std::filesystem::temp_directory_path() / ("korvel_query_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    LiveProtocol live;
    live.send("info usedatabase 1");
    live.send("yxsetdatabase");
    live.send((dir / "query.db").string());
    start_long_search(live);
    const std::size_t from = live.sink.size();
    live.send("yxquerydatabaseall");
    live.send("7,7");
    live.send("done");
    EXPECT_GE(live.sink.wait_for(equals("MESSAGE DATABASE DONE"), from), 0);
    EXPECT_TRUE(live.protocol.searching);  // answered without waiting for the search
    for (const std::string& line : live.sink.lines()) EXPECT_FALSE(is_move_answer(line)) << line;
    live.send("yxstop");
    EXPECT_GE(live.sink.wait_for(is_move_answer, from), 0);
  }
  std::filesystem::remove_all(dir);
}

TEST(ThreadedFlow, InfoDuringPonderingIsAppliedAndThePonderHitPlays) {
  LiveProtocol live;
  Square pondered;
  start_pondering(live, pondered);
  live.send("info max_node 123456");
  // Nothing shows that the INFO was handled without ending the ponder search; once it has been,
  // the search must still be pondering.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(live.protocol.pondering);
  const std::size_t from = live.sink.size();
  live.send("turn " + pondered.text());  // the running search becomes the real one
  const int answer = live.sink.wait_for(is_move_answer, from);
  ASSERT_GE(answer, 0);
  for (std::size_t i = from; i < live.sink.size(); ++i)
    EXPECT_EQ(live.sink.lines()[i].find("BAD COMMAND"), std::string::npos) << live.sink.lines()[i];
  EXPECT_EQ(live.protocol.max_node, 123456);
  EXPECT_EQ(live.protocol.board().ply(), 4);
  EXPECT_EQ(live.protocol.board().stone(make_point(pondered.x, pondered.y)), kColorBits2);
}

TEST(ThreadedFlow, PonderMissTakesTheGuessBackAndSearchesTheRealMove) {
  LiveProtocol live;
  Square pondered;
  start_pondering(live, pondered);
  // Read while the guess is on the board and the loop waits: no command is being handled.
  const Square played = empty_square(live.protocol.board(), pondered);
  const std::size_t from = live.sink.size();
  live.send("turn " + played.text());
  const int answer = live.sink.wait_for(is_move_answer, from);
  ASSERT_GE(answer, 0);
  const Board& board = live.protocol.board();
  EXPECT_EQ(board.ply(), 4);
  EXPECT_EQ(board.stone(make_point(played.x, played.y)), kColorBits2);
  EXPECT_NE(board.stone(make_point(pondered.x, pondered.y)), kColorBits2);  // the engine may have taken it itself
}

}  // namespace
}  // namespace korvel
