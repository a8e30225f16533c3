#include <gtest/gtest.h>

#include <initializer_list>
#include <regex>

#include "protocol/swap2_openings.h"
#include "support/engine_environment.h"
#include "support/live_protocol.h"

namespace korvel {
namespace {

using testing::LiveProtocol;

// Runs a script to its end and returns everything the engine printed.
std::vector<std::string> run(const std::string& script) {
  CaptureSink sink;
  Protocol protocol(20, make_string_source(script), sink);
  protocol.run();
  return sink.lines();
}

TEST(Swap2, EmptyBoardGetsOneOfTheThreeOpenings) {
  auto lines = run("start 15\nswap2board\ndone\nend\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1] == "14,7 0,7 14,8" || lines[1] == "12,6 12,7 12,8" || lines[1] == "7,7 10,7 12,7") << lines[1];
  // Within one game the opening is placed once; every new game may open with swap-2 again.
  lines = run("start 15\nswap2board\ndone\nswap2board\ndone\nend\n");
  EXPECT_EQ(lines.size(), 2u);
  lines = run("start 15\nswap2board\ndone\nstart 15\nswap2board\ndone\nrestart\nswap2board\ndone\nend\n");
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i : {1u, 3u, 5u}) EXPECT_NE(lines[i].find(' '), std::string::npos) << lines[i];
}

TEST(Swap2, EveryOpeningIsThreeDistinctSquaresOnEveryBoard) {
  for (int height = 5; height <= 20; ++height)
    for (int width = 5; width <= 20; ++width)
      for (std::uint32_t index = 0; index < kSwap2OpeningCount; ++index) {
        const auto squares = swap2_opening_squares(height, width, index);
        for (Point p : squares) {
          EXPECT_LT(point_y(p), height) << height << "x" << width << " #" << index;
          EXPECT_LT(point_x(p), width) << height << "x" << width << " #" << index;
        }
        EXPECT_TRUE(squares[0] != squares[1] && squares[0] != squares[2] && squares[1] != squares[2])
            << height << "x" << width << " #" << index;
      }
  // Boards the openings fit keep them exactly as laid out.
  EXPECT_EQ(swap2_opening_squares(15, 15, 0), (std::array<Point, 3>{make_point(7, 14), make_point(7, 0), make_point(8, 14)}));
  EXPECT_EQ(swap2_opening_squares(20, 20, 2), (std::array<Point, 3>{make_point(7, 12), make_point(7, 15), make_point(7, 17)}));
}

TEST(Swap2, SmallBoardsGetAWholeOpeningLine) {
  const std::regex three_pairs(R"(\d+,\d+ \d+,\d+ \d+,\d+)");
  for (const char* start : {"start 5", "start 7", "start 10", "start 14", "rectstart 20,6"}) {
    auto lines = run(std::string(start) + "\nswap2board\ndone\nend\n");
    ASSERT_EQ(lines.size(), 2u) << start;
    EXPECT_TRUE(std::regex_match(lines[1], three_pairs)) << start << ": " << lines[1];
  }
}

// A live engine on 15 x 15 with a 300 ms turn, as the swap-2 answers below are searched.
void start_swap2_game(LiveProtocol& live) {
  live.send("start 15");
  live.send("info timeout_turn 300");
  live.send("info time_left 100000");
}

// Sends a SWAP2BOARD block with these stones and returns the line answered to it ("(no answer)"
// when none came): YXSHOWINFO after the block marks where the answer ends.
std::string swap2_answer(LiveProtocol& live, std::initializer_list<const char*> stones) {
  const std::size_t from = live.sink.size();
  live.send("swap2board");
  for (const char* stone : stones) live.send(stone);
  live.send("done");
  live.send("yxshowinfo");
  const int marker =
      live.sink.wait_for([](const std::string& l) { return l == "MESSAGE INFO MAX_THREAD_NUM 64"; }, from);
  return marker > static_cast<int>(from) ? live.sink.lines()[marker - 1] : "(no answer)";
}

// The square of a move answer "y,x".
Point answer_point(const std::string& answer) {
  return make_point(std::stoi(answer.substr(answer.find(',') + 1)), std::stoi(answer));
}

TEST(Swap2, ThreeStonesThenFiveGetAnswers) {
  LiveProtocol live;
  start_swap2_game(live);
  const std::string answer = swap2_answer(live, {"7,7", "7,8", "8,8"});
  if (answer != "SWAP") {
    ASSERT_TRUE(testing::is_move_answer(answer)) << answer;
    EXPECT_EQ(live.protocol.board().stone(answer_point(answer)), kColorBits1);
    EXPECT_EQ(live.protocol.board().ply(), 4);
  }
  // The manager then sends the five stones of the position.
  const std::string five = swap2_answer(live, {"7,7", "7,8", "8,8", "6,6", "9,9"});
  EXPECT_TRUE(five == "SWAP" || testing::is_move_answer(five)) << five;
}

// The stage follows the stones given, not what this process answered before: three stones in a
// second game, and five stones in a game that never saw three, are answered.
TEST(Swap2, EveryGameAnswersThreeAndFiveStones) {
  LiveProtocol live;
  start_swap2_game(live);
  const std::string first = swap2_answer(live, {"7,7", "7,8", "8,8"});
  EXPECT_TRUE(first == "SWAP" || testing::is_move_answer(first)) << first;
  for (const char* new_game : {"start 15", "restart"}) {
    live.send(new_game);
    const std::string three = swap2_answer(live, {"7,7", "7,8", "8,8"});
    EXPECT_TRUE(three == "SWAP" || testing::is_move_answer(three)) << new_game << ": " << three;
    live.send(new_game);
    const std::string five = swap2_answer(live, {"7,7", "7,8", "8,8", "6,6", "9,9"});
    EXPECT_TRUE(five == "SWAP" || testing::is_move_answer(five)) << new_game << ": " << five;
  }
}

// Blocked points are kept out of the swap-2 answer as out of every other. The opponent's two
// stones sit in far corners and the engine's in the centre, so the engine answers with a move, and
// that move would lie near its stone if the 7 x 7 square around it were not blocked.
TEST(Swap2, TheAnswerAvoidsBlockedPoints) {
  LiveProtocol live;
  start_swap2_game(live);
  live.send("yxblock");
  for (int y = 4; y <= 10; ++y)
    for (int x = 4; x <= 10; ++x) live.send(std::to_string(y) + "," + std::to_string(x));
  live.send("done");
  const std::string answer = swap2_answer(live, {"0,0", "7,7", "14,14"});
  ASSERT_TRUE(testing::is_move_answer(answer)) << answer;
  const Point p = answer_point(answer);
  EXPECT_FALSE(point_y(p) >= 4 && point_y(p) <= 10 && point_x(p) >= 4 && point_x(p) <= 10) << answer << " is blocked";
}

TEST(Swap2, EndIsHeardWhileTheOpeningIsDecided) {
  // Five searches that could take 20 s each.
  testing::EndingProtocol live;
  for (const char* line : {"start 15", "info timeout_turn 100000", "info time_left 100000000", "swap2board", "7,7",
                           "7,8", "8,8", "done", "end"})
    live.send(line);
  EXPECT_TRUE(live.ends_within(std::chrono::seconds(20)));
}

TEST(Swap2, FourStonesGetNothingAndMalformedLinesAnError) {
  auto lines = run("start 15\nswap2board\n1,1\n2,2\n3,3\n4,4\ndone\nend\n");
  EXPECT_EQ(lines, std::vector<std::string>{"OK"});
  // A malformed block is an error; the next whole block is answered all the same.
  lines = run("start 15\nswap2board\n1,1\n1\nswap2board\n4,4\n5,5\n6,6\ndone\nend\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "ERROR x,y or DONE expected after SWAP2BOARD");
  EXPECT_TRUE(lines[2] == "SWAP" || testing::is_move_answer(lines[2])) << lines[2];
}

}  // namespace
}  // namespace korvel
