/*
 * Checks how INFO settings travel from command text to the limits a search gets. The fixture tests
 * pass commands straight to dispatch, then read the protocol's fields, its board or the lines
 * caught by the sink. The plain tests call the time, lag and hash-size helpers directly with
 * tables of inputs and results. build_search_limits joins the two halves, since the stored
 * settings come out of it with the reserves already taken off. No search is started here, so the
 * results don't depend on timing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "protocol/protocol.h"

namespace korvel {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

struct InfoFixture : ::testing::Test {
  // Must stay declared before protocol, which is constructed with it and writes its replies there:
  // members are built in declaration order and destroyed in reverse.
  CaptureSink sink;
  Protocol protocol{20, make_string_source(""), sink};
};

TEST_F(InfoFixture, TimeAndLimitKeys) {
  protocol.dispatch("info timeout_turn 5000");
  // Upper case on purpose: command and key are matched without regard to case.
  protocol.dispatch("INFO TIMEOUT_MATCH 180000");
  protocol.dispatch("info time_left 2147483647");
  protocol.dispatch("info time_increment 7");
  protocol.dispatch("info max_depth 12");
  protocol.dispatch("info max_node 1000000");
  EXPECT_EQ(protocol.timeout_turn, 5000);
  EXPECT_EQ(protocol.timeout_match, 180000);
  EXPECT_EQ(protocol.time_left, kInt32Max);
  EXPECT_EQ(protocol.time_increment, 7);
  EXPECT_EQ(protocol.max_depth, 12);
  EXPECT_EQ(protocol.max_node, 1000000);
  EXPECT_TRUE(sink.lines().empty());
}

TEST_F(InfoFixture, NumbersSaturateInsteadOfWrapping) {
  const std::pair<std::string, std::int32_t> cases[] = {
      {"4611686018427387903", kInt32Max},  // 2^62 - 1: its low 32 bits would read as -1
      {"4294967296", kInt32Max},           // 2^32: low bits 0 would switch the clock off
      {"-99999999999", kInt32Min},
      {"-5", -5},
  };
  for (const auto& [text, expected] : cases) {
    protocol.dispatch("info time_left " + text);
    EXPECT_EQ(protocol.time_left, expected) << text;
  }
  protocol.dispatch("info max_node -1");
  EXPECT_EQ(protocol.max_node, 0);  // negative: no node limit
}

TEST_F(InfoFixture, ValuesWithoutNumberAndUnknownKeysChangeNothing) {
  protocol.dispatch("info timeout_turn abc");
  protocol.dispatch("info folder /tmp/x");
  protocol.dispatch("info nosuchkey 5");
  protocol.dispatch("info");
  protocol.dispatch("info rule 1");
  protocol.dispatch("info max_memory 0");
  protocol.dispatch("info max_memory -5");
  // Googletest builds a new fixture for each test, so 0 and 5242880 are the values a new Protocol
  // starts with, not leftovers from another test.
  EXPECT_EQ(protocol.timeout_turn, 0);
  EXPECT_EQ(protocol.max_memory, 5242880);
  EXPECT_TRUE(sink.lines().empty());
}

// The evaluation holds for the game it arrives in and for every new one; a value it does not
// play (one whose low 32 bits would read as learned included) leaves it and says which is in force.
TEST_F(InfoFixture, EvaluationHoldsForTheNextGames) {
  protocol.dispatch("info evaluation 1");
  EXPECT_EQ(protocol.board().evaluation(), Evaluation::learned);
  for (const char* game : {"start 15", "rectstart 9,12", "restart"}) {
    protocol.dispatch(game);
    EXPECT_EQ(protocol.board().evaluation(), Evaluation::learned) << game;
  }
  protocol.dispatch("info evaluation 4294967296");
  EXPECT_EQ(protocol.board().evaluation(), Evaluation::learned);
  // Back to classic first: the low 32 bits of 4294967297 are 1, so a truncated value would show up
  // as a switch to learned.
  protocol.dispatch("info evaluation 0");
  protocol.dispatch("info evaluation 4294967297");
  protocol.dispatch("start 15");
  EXPECT_EQ(protocol.board().evaluation(), Evaluation::classic);
  // Both refused numbers are quoted as 2147483647 because they saturate before they are checked.
  // An accepted evaluation prints nothing; the OK lines come from the four game starts.
  EXPECT_EQ(sink.lines(),
            (std::vector<std::string>{
                "OK", "OK", "OK",
                "ERROR evaluation 2147483647 is not supported (0 classic, 1 learned); the evaluation stays learned",
                "ERROR evaluation 2147483647 is not supported (0 classic, 1 learned); the evaluation stays classic",
                "OK"}));
}

TEST_F(InfoFixture, FlagsAndHashSize) {
  protocol.dispatch("info pondering 1");
  protocol.dispatch("info show_detail 2");
  protocol.dispatch("info usedatabase 1");
  EXPECT_TRUE(protocol.pondering_enabled);
  EXPECT_TRUE(protocol.show_detail);
  EXPECT_TRUE(protocol.use_database);
  // Only a positive value switches the flag on: 2 did, -1 switches it off.
  protocol.dispatch("info show_detail -1");
  EXPECT_FALSE(protocol.show_detail);

  // The setting is in KiB and the reply in bytes: 100 is raised to the minimum of 256 KiB, 262144
  // bytes.
  protocol.dispatch("info hash_size 100");
  protocol.dispatch("info hash_size 1024");
  EXPECT_EQ(sink.lines(), (std::vector<std::string>{"MESSAGE INFO HASH_SIZE 262144",
                                                    "MESSAGE INFO HASH_SIZE 1048576"}));
}

TEST(TurnReserve, GrowsWithTheLimitUpToAQuarterSecond) {
  // The results follow 30 + limit / 32, rounded down and capped at 250: 1000 gives 30 + 31 = 61,
  // and 7040 is the first limit to reach 30 + 220 = 250. Without a positive limit there is nothing
  // to reserve from.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 0}, {-5, 0}, {15, 30}, {100, 33}, {200, 36}, {1000, 61}, {5000, 186}, {7040, 250}, {2147483647, 250},
  };
  for (const auto& [limit, reserve] : cases) EXPECT_EQ(turn_reserve_ms(limit), reserve) << limit;
}

TEST(TurnReserve, GrowsWithRecentLagButLeavesTheSearchHalfTheTurn) {
  struct Case {
    std::int64_t limit, lag, reserve;
  };
  // Twice the lag is added to the base reserve, and the sum is cut to half the turn: 300 with lag
  // 20 gives 39 + 40 = 79, with lag 200 it stops at 150. The 250 cap binds the base alone, so
  // 100000 with lag 500 gives 250 + 1000. A negative lag counts as 0.
  const Case cases[] = {
      {300, 0, 39},   {300, 1, 41},    {300, 20, 79},       {300, 200, 150},  {300, -4, 39},
      {7040, 30, 310}, {100000, 500, 1250}, {40, 30, 31},   // a base reserve above half the turn stays
  };
  for (const auto& c : cases) EXPECT_EQ(turn_reserve_ms(c.limit, c.lag), c.reserve) << c.limit << " " << c.lag;
}

TEST(AnswerLag, TheLargestOfTheLastAnswersCounts) {
  AnswerLag lag;
  EXPECT_EQ(lag.recent_max_ms(), 0);
  lag.record(25);
  lag.record(-3);  // an answer earlier than planned adds nothing
  lag.record(4);
  EXPECT_EQ(lag.recent_max_ms(), 25);
  // Exactly kWindow new records are enough to push out the 25.
  for (std::size_t i = 0; i < AnswerLag::kWindow; ++i) lag.record(2);
  EXPECT_EQ(lag.recent_max_ms(), 2);  // the load has passed: the old lag no longer counts
}

TEST(TurnBudget, NeverZeroWhileATurnLimitIsSet) {
  struct Case {
    std::int64_t timeout_turn, searches, overhead, budget;
  };
  // The reserve comes off first, then the rest is split among the searches and the overhead is
  // paid for each: 1000 with 4 searches and overhead 20 gives 939 / 4 - 20 = 214. Where nothing is
  // left, as with 30 or with 100 over 4 searches, the result is 1, because 0 means no turn limit.
  const Case cases[] = {
      {0, 1, 0, 0},        {-7, 1, 0, 0},       {1, 1, 0, 1},        {20, 1, 0, 1},       {30, 1, 0, 1},
      {31, 1, 0, 1},       {40, 1, 0, 9},       {1000, 1, 0, 939},   {10000, 1, 0, 9750}, {1000, 4, 20, 214},
      {100, 4, 20, 1},     {2147483647, 1, 0, 2147483397},
  };
  for (const Case& c : cases)
    EXPECT_EQ(turn_budget_ms(c.timeout_turn, c.searches, c.overhead), c.budget) << c.timeout_turn << " " << c.searches;
}

TEST(HashSize, SettingsClampToTheEngineLimits) {
  // 67108864 KiB is exactly the upper limit of 2^36 bytes. The low 32 bits of 2^40 are 0, so
  // cutting it down before the clamp would give the minimum instead of the maximum.
  const std::pair<std::int64_t, std::uint64_t> cases[] = {
      {100, 262144},          {256, 262144},          {1024, 1048576},
      {67108864, 1ull << 36}, {67108865, 1ull << 36}, {-3, 1ull << 36},  // low 32 bits read unsigned
      {1ll << 40, 1ull << 36}, {0, 262144},
  };
  for (const auto& [kib, bytes] : cases) EXPECT_EQ(hash_size_bytes(kib), bytes) << kib;
}

TEST_F(InfoFixture, SearchLimitsFromSettings) {
  protocol.dispatch("info timeout_turn 15");
  // With no clock the depth limit below is kept; a positive time_left would drop it.
  protocol.dispatch("info time_left 0");
  protocol.dispatch("info max_depth 10");
  protocol.dispatch("info timeout_match 5000");
  SearchLimits limits = protocol.build_search_limits();
  EXPECT_EQ(limits.turn_time, 1);  // all of it is the reserve, yet a limit stays a limit
  EXPECT_EQ(limits.time_left, 0);
  EXPECT_EQ(limits.max_depth, 10);
  EXPECT_EQ(limits.match_time, 4);  // 5000 >> 10
  // The fixture's board is 20 by 20.
  EXPECT_EQ(limits.board_cells, 400);

  protocol.dispatch("info time_left 1000");
  limits = protocol.build_search_limits();
  // 10 ms of the clock are held back.
  EXPECT_EQ(limits.time_left, 990);
  EXPECT_EQ(limits.max_depth, 0);  // a clock means no depth limit

  // The lowest 32-bit value: taking a reserve off it in 32 bits would overflow, and a wrapped
  // result would look like a huge time limit. Both limits must come out as 0.
  protocol.dispatch("info time_left -2147483648");
  protocol.dispatch("info timeout_turn -2147483648");
  limits = protocol.build_search_limits();
  EXPECT_EQ(limits.time_left, 0);
  EXPECT_EQ(limits.turn_time, 0);
}

}  // namespace
}  // namespace korvel
