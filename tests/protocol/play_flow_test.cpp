// The manager's flow around a search: admission while searching, pondering, stops and answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <unistd.h>

#include "search/thread.h"
#include "support/engine_environment.h"
#include "support/live_protocol.h"

namespace korvel {
namespace {

using testing::is_move_answer;
using testing::LiveProtocol;

auto starts_with(const std::string& prefix) {
  return [prefix](const std::string& line) { return line.starts_with(prefix); };
}

// The square of the n-th move (0-based) of the last report's variation before line `before`.
std::pair<int, int> pv_move(const std::vector<std::string>& lines, int before, int n) {
  for (int i = before - 1; i >= 0; --i) {
    const auto pv = lines[i].find(" pv ");
    if (!lines[i].starts_with("MESSAGE depth") || pv == std::string::npos) continue;
    std::regex move(R"([XO ]([a-t])(\d+))");
    auto it = std::sregex_iterator(lines[i].begin() + static_cast<std::ptrdiff_t>(pv), lines[i].end(), move);
    for (int k = 0; k < n && it != std::sregex_iterator(); ++k) ++it;
    if (it == std::sregex_iterator()) return {-1, -1};
    return {(*it)[1].str()[0] - 'a', std::stoi((*it)[2].str())};
  }
  return {-1, -1};
}

// A 15x15 game with pondering on, after the engine's answer to TURN 7,7: the answer's line index.
int start_pondering_game(LiveProtocol& live) {
  live.send("start 15");
  live.send("info timeout_turn 300");
  live.send("info time_left 100000000");
  live.send("info pondering 1");
  return live.send_and_answer("turn 7,7");
}

TEST(PlayFlow, CommandsDuringASearchAreRefusedAndYxstopAnswersAtOnce) {
  LiveProtocol live;
  live.send("start 15");
  live.send("info timeout_turn 20000");
  live.send("info time_left 100000000");
  const std::size_t from = live.sink.size();
  live.send("turn 7,7");
  live.send("info max_depth 5");
  EXPECT_GE(live.sink.wait_for(
                [](const std::string& l) { return l == "MESSAGE : BAD COMMAND INFO MAX_DEPTH 5 IN SEARCH MODE"; }, from),
            0);
  live.send("yxstop");  // the search had 20 s; the answer comes now
  EXPECT_GE(live.sink.wait_for(is_move_answer, from, std::chrono::seconds(10)), 0);
  EXPECT_EQ(live.protocol.max_depth, 28);  // the refused INFO changed nothing
}

TEST(PlayFlow, EndAndYxstopAreHeardWhileAPonderWaitsForASearch) {
  // A search with no clock and depth 28 as its only limit: without a stop it runs for minutes.
  for (const std::string stopper : {"yxstop", "end"}) {
    testing::EndingProtocol live;
    live.send("start 15");
    live.send("turn 7,7");
    live.send("ponder 1,1");
    live.send(stopper);
    if (stopper == "yxstop") {
      EXPECT_GE(live.sink.wait_for(is_move_answer), 0) << "YXSTOP was not heard";
      live.send("end");
    }
    EXPECT_TRUE(live.ends_within(std::chrono::seconds(20))) << stopper << " was not heard";
    // The stop came before the guess could start: the board holds the two real stones.
    EXPECT_EQ(live.protocol.board().ply(), 2) << stopper;
  }
}

TEST(PlayFlow, BeginOnAnEmptyBoardAnswersTheCentre) {
  LiveProtocol live;
  live.send("start 15");
  const int answer = live.send_and_answer("begin");
  ASSERT_GE(answer, 0);
  EXPECT_EQ(live.sink.lines()[answer], "7,7");
  // One root move: one iteration is enough. The final report names the last depth searched, not
  // the iteration the deepening stopped at before searching it.
  EXPECT_TRUE(live.sink.lines()[answer - 1].starts_with("MESSAGE depth 1-")) << live.sink.lines()[answer - 1];
}

TEST(PlayFlow, DepthLimitWithoutAClock) {
  LiveProtocol live;
  live.send("start 15");
  live.send("info max_depth 3");
  const int answer = live.send_and_answer("turn 7,7");
  ASSERT_GE(answer, 1);
  EXPECT_TRUE(live.sink.lines()[answer - 1].starts_with("MESSAGE depth 3-")) << live.sink.lines()[answer - 1];
  EXPECT_EQ(live.protocol.board().ply(), 2);
}

TEST(PlayFlow, OneForcedReplyIsPlayedAfterOneIteration) {
  LiveProtocol live;
  live.send("start 15");
  live.send("info max_depth 20");
  live.send("yxboard");
  for (const char* stone : {"7,3,2", "7,4,2", "7,5,2", "7,6,2", "7,2,1", "0,0,1", "0,14,1", "14,14,1"}) live.send(stone);
  live.send("done");
  const int answer = live.send_and_answer("yxnbest 1");
  ASSERT_GE(answer, 1);
  EXPECT_EQ(live.sink.lines()[answer], "7,7");  // the only block of the four
  EXPECT_TRUE(live.sink.lines()[answer - 1].starts_with("MESSAGE depth 1-")) << live.sink.lines()[answer - 1];
}

TEST(PlayFlow, NothingToSearchAnswersAnEmptySquareAndPlacesIt) {
  LiveProtocol live;
  live.send("start 15");
  live.send("yxboard");
  for (const char* stone : {"7,3,2", "7,4,2", "7,5,2", "7,6,2", "7,7,2", "3,3,1", "9,9,1"}) live.send(stone);
  live.send("done");
  const int answer = live.send_and_answer("yxnbest 1");
  ASSERT_GE(answer, 0);
  EXPECT_EQ(live.sink.lines()[answer], "0,0");
  // The manager plays the answer for us: our board must hold it too.
  EXPECT_EQ(live.protocol.board().stone(0), kColorBits1);
  EXPECT_EQ(live.protocol.board().ply(), 8);
}

TEST(PlayFlow, NbestPrintsSeveralVariationsPerReport) {
  LiveProtocol live;
  live.send("start 15");
  live.send("info max_depth 4");
  live.send("info show_detail 1");
  live.send("yxboard");
  live.send("7,7,2");
  live.send("done");
  const int answer = live.send_and_answer("yxnbest 3");
  ASSERT_GE(answer, 3);
  auto lines = live.sink.lines();
  EXPECT_TRUE(lines[answer - 3].find(" multipv 1 ") != std::string::npos) << lines[answer - 3];
  EXPECT_TRUE(lines[answer - 2].starts_with("MESSAGE depth 4-") && lines[answer - 2].find(" multipv 2 ") != std::string::npos)
      << lines[answer - 2];
  EXPECT_TRUE(lines[answer - 1].find(" multipv 3 ") != std::string::npos) << lines[answer - 1];
  EXPECT_GE(live.sink.wait_for(starts_with("MESSAGE REALTIME BEST ")), 0);
  live.send("yxnbest 0");
  EXPECT_GE(live.sink.wait_for([](const std::string& l) { return l == "ERROR bad PV count"; }), 0);
  EXPECT_EQ(thread_pool().multi_pv, 3u);
  live.sink.wait_for(is_move_answer, static_cast<std::size_t>(answer) + 1);
  thread_pool().set_multi_pv(1);
}

// A node limit stops the search in the middle of an iteration. Every variation then reports the
// score and depth of its last finished search: none is shown as lost ("-M0", the marker of a move
// that failed low) nor deeper than the deepest iteration begun.
TEST(PlayFlow, NbestAfterAStopReportsWhatEachVariationLastScored) {
  for (const char* nodes : {"200000", "500000"}) {
    LiveProtocol live;
    live.send("start 15");
    live.send(std::string("info max_node ") + nodes);
    live.send("yxboard");
    for (const char* stone : {"7,7,1", "8,8,2"}) live.send(stone);
    live.send("done");
    const int answer = live.send_and_answer("yxnbest 5");
    ASSERT_GE(answer, 5);
    const std::regex report(R"(MESSAGE depth (\d+)-\d+ multipv (\d) ev (-?\d+) .*)");
    int deepest = 0;
    for (int i = answer - 5; i < answer; ++i) {
      const std::string line = live.sink.lines()[i];
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, report)) << nodes << ": " << line;
      EXPECT_EQ(std::stoi(m[2]), i - answer + 6) << line;
      EXPECT_GT(std::stoi(m[3]), -1000) << line;
      deepest = std::max(deepest, std::stoi(m[1]));
    }
    EXPECT_LE(deepest, thread_pool().main()->root_depth) << nodes;
    thread_pool().set_multi_pv(1);
  }
}

TEST(PlayFlow, PonderHitKeepsTheSearchAndMissTakesTheGuessBack) {
  LiveProtocol live;
  int answer = start_pondering_game(live);
  ASSERT_GE(answer, 0);
  auto [hit_y, hit_x] = pv_move(live.sink.lines(), answer, 1);
  if (hit_y < 0) GTEST_SKIP() << "the search predicted no reply, so there is nothing to ponder on";

  // An INFO while pondering is applied and the ponder search goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  live.send("info time_left 99999999");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::size_t before_hit = live.sink.size();
  answer = live.send_and_answer("turn " + std::to_string(hit_y) + "," + std::to_string(hit_x));
  ASSERT_GE(answer, 0);
  for (std::size_t i = before_hit; i < live.sink.size(); ++i)
    EXPECT_EQ(live.sink.lines()[i].find("BAD COMMAND"), std::string::npos) << live.sink.lines()[i];
  EXPECT_EQ(live.protocol.time_left, 99999999);

  // Now a reply the engine did not expect: the guess comes off, the real move goes on.
  auto [guess_y, guess_x] = pv_move(live.sink.lines(), answer, 1);
  if (guess_y < 0) GTEST_SKIP() << "the search predicted no reply, so there is nothing to ponder on";
  int miss_y = 0, miss_x = 0;
  while ((miss_y == guess_y && miss_x == guess_x) ||
         live.protocol.board().stone(make_point(miss_x, miss_y)) != 0) {
    ++miss_x;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  answer = live.send_and_answer("turn " + std::to_string(miss_y) + "," + std::to_string(miss_x));
  ASSERT_GE(answer, 0);
  live.send("yxstop");  // ends the next ponder search, taking its guess back too
  live.send("yxshowinfo");
  live.sink.wait_for(starts_with("MESSAGE INFO MAX_HASH_SIZE"));
  const Board& board = live.protocol.board();
  EXPECT_EQ(board.ply(), 6);
  EXPECT_EQ(board.stone(make_point(miss_x, miss_y)), kColorBits2);
  EXPECT_NE(board.stone(make_point(guess_x, guess_y)), kColorBits2);  // the engine may have taken it itself
}

// A rule (or evaluation) change ends the ponder search and takes its guess back before the board
// is read again: the guess was a move of the old game's reading, and left on the board it would
// turn the opponent's next move into the engine's own.
TEST(PlayFlow, ARuleChangeWhilePonderingTakesTheGuessBack) {
  for (const char* change : {"info rule 1", "info evaluation 1"}) {
    SCOPED_TRACE(change);
    LiveProtocol live;
    ASSERT_GE(start_pondering_game(live), 0);
    if (pv_move(live.sink.lines(), static_cast<int>(live.sink.size()), 1).first < 0)
      GTEST_SKIP() << "the search predicted no reply, so there is nothing to ponder on";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    live.send(change);
    live.send("yxshowinfo");
    live.sink.wait_for(starts_with("MESSAGE INFO MAX_HASH_SIZE"));
    EXPECT_EQ(live.protocol.board().ply(), 2);
    EXPECT_FALSE(live.protocol.pondering);
  }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(PlayFlow, BlockedPointsAreNeverPlayed) {
  LiveProtocol live;
  live.send("start 15");
  live.send("info max_depth 4");
  live.send("yxblock");
  live.send("7,7");
  live.send("done");
  int answer = live.send_and_answer("begin");  // the centre is the only move and it is blocked
  ASSERT_GE(answer, 0);
  EXPECT_EQ(live.sink.lines()[answer], "0,0");  // an empty square, placed like any answer
  EXPECT_EQ(live.protocol.board().ply(), 1);
  EXPECT_EQ(live.protocol.board().stone(0), kColorBits1);

  live.send("restart");
  live.send("yxblock");
  live.send("0,0");
  live.send("done");
  answer = live.send_and_answer("begin");  // not a blocked square while another is empty
  ASSERT_GE(answer, 0);
  EXPECT_EQ(live.sink.lines()[answer], "0,1");
  EXPECT_EQ(live.protocol.board().stone(make_point(1, 0)), kColorBits1);

  live.send("yxblockreset");
  live.send("restart");
  answer = live.send_and_answer("begin");
  ASSERT_GE(answer, 0);
  EXPECT_EQ(live.sink.lines()[answer], "7,7");
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(PlayFlow, UsedatabaseOffWritesWhatTheSearchesLearned) {
  auto dir = std::filesystem::temp_directory_path() / ("korvel_db_off_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "Learned.db").string();
  std::filesystem::remove(path);
  LiveProtocol live;
  live.send("start 15");
  live.send("info usedatabase 1");
  live.send("yxsetdatabase");
  live.send(path);
  live.send("info max_depth 4");
  ASSERT_GE(live.send_and_answer("turn 7,7"), 0);
  EXPECT_FALSE(std::filesystem::exists(path));  // nothing is written during play
  live.send("info usedatabase 0");
  live.send("yxshowinfo");
  live.sink.wait_for(starts_with("MESSAGE INFO MAX_HASH_SIZE"));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_GT(std::filesystem::file_size(path), 4u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// PONDERING 0 sent while the engine ponders counts from then on: after the ponder hit the
// engine answers and does not ponder again.
TEST(PlayFlow, PonderingSwitchedOffDuringAPonderSearchIsObeyedAfterTheHit) {
  LiveProtocol live;
  int answer = start_pondering_game(live);
  ASSERT_GE(answer, 0);
  auto [hit_y, hit_x] = pv_move(live.sink.lines(), answer, 1);
  if (hit_y < 0) GTEST_SKIP() << "the search predicted no reply, so there is nothing to ponder on";
  live.send("info pondering 0");  // applied at once, the ponder search goes on
  answer = live.send_and_answer("turn " + std::to_string(hit_y) + "," + std::to_string(hit_x));
  ASSERT_GE(answer, 0);
  if (pv_move(live.sink.lines(), answer, 1).first < 0) GTEST_SKIP() << "no reply predicted, nothing to ponder on";
  // A PONDER queued with the answer would be handled before these lines, which a ponder search
  // takes without stopping. The database query's reply is the sign that the INFO was applied
  // (reading the setting while the command loop might write it would be a race).
  live.send("info usedatabase 1");
  live.send("info max_depth 7");
  live.send("yxquerydatabaseall");
  live.send("done");
  ASSERT_GE(live.sink.wait_for([](const std::string& l) { return l == "MESSAGE DATABASE DONE"; }), 0);
  ASSERT_EQ(live.protocol.max_depth, 7);
  EXPECT_FALSE(live.protocol.pondering);
  EXPECT_EQ(live.protocol.board().ply(), 4);
}

}  // namespace
}  // namespace korvel
