#include "search/time_manager.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

struct BudgetCase {
  std::int32_t time_left, turn_time, match_time, increment, moves_to_go;
  std::int64_t ply, first_color_ply;
  bool ponder;
  std::int32_t optimum, maximum;
};

// Expected budgets come from an independent double-precision reimplementation of the formulas.
TEST(TimeManager, BudgetTable) {
  const BudgetCase cases[] = {
      {0, 5000, 0, 0, 100, 10, 0, false, 1, 1},  // no time left: one clock check's worth
      {1, 5000, 0, 0, 100, 10, 0, false, 1, 1},
      {60000, 0, 0, 0, 100, 10, 0, false, 1, 1},  // turn time 0
      {2147483637, 4990, 0, 0, 112, 0, 0, false, 4990, 4990},  // no match clock: the turn limit rules
      {2147483637, 4990, 0, 0, 112, 0, 0, true, 4990, 4990},
      {59990, 2147483637, 58, 0, 100, 20, 0, false, 1305, 8266},
      {59990, 2147483637, 58, 0, 100, 2, 0, false, 1377, 8664},  // early move after the colour is known
      {30000, 10000, 0, 1000, 50, 60, 0, false, 3205, 10000},
      {2147483637, 2147483637, 0, 2147483647, 200, 1, 1, false, 2147483618, 2147483618},  // no overflow
      {1000, 990, 0, 0, 1, 100, 0, false, 981, 981},
  };
  for (const auto& c : cases) {
    SearchLimits limits;
    limits.time_left = c.time_left;
    limits.turn_time = c.turn_time;
    limits.match_time = c.match_time;
    limits.time_increment = c.increment;
    limits.moves_to_go = c.moves_to_go;
    limits.start_time = 1234;
    TimeManager tm;
    tm.init(limits, c.ply, c.first_color_ply, c.ponder);
    EXPECT_EQ(tm.optimum, c.optimum) << c.time_left << " " << c.turn_time << " ply " << c.ply;
    EXPECT_EQ(tm.maximum, c.maximum) << c.time_left << " " << c.turn_time << " ply " << c.ply;
    EXPECT_EQ(tm.start_time, 1234);
    EXPECT_LE(tm.optimum, tm.maximum);
  }
}

TEST(TimeManager, PonderingStretchesTheOptimumUpToTheMaximum) {
  SearchLimits limits;
  limits.time_left = 59990;
  limits.turn_time = 2147483637;
  limits.match_time = 58;
  limits.moves_to_go = 100;
  TimeManager plain, pondering;
  plain.init(limits, 20, 0, false);
  pondering.init(limits, 20, 0, true);
  EXPECT_EQ(pondering.optimum, 13 * plain.optimum / 10);
  EXPECT_EQ(pondering.maximum, plain.maximum);
}

}  // namespace
}  // namespace korvel
