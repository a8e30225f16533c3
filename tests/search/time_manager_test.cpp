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

// The time after which a finished iteration ends the search. An optimum of 6080 ms scales to
// 10 ms per point of `falling`, which is 715 at most, 229 at least and 357 for an unchanged score.
TEST(TimeManager, IterationEndLimit) {
  struct Case {
    const char* name;
    double best_move_changes;
    bool failed_low;
    Value previous_score, best;
    int completed_depth, stable_since;
    double limit_ms;
  };
  const double r13 = 1.3;
  const double r169 = 1.3 * 1.3;  // the product, not the nearest double to 1.69
  const Case cases[] = {
      {"first search: previous score infinite", 0, false, 32001, 0, 1, 1, 7150},
      {"falling capped at 715", 0, false, 32001, 31941, 1, 1, 7150},
      {"unchanged score", 0, false, 100, 100, 1, 1, 3570},
      {"score fell by 10", 0, false, 110, 100, 1, 1, 4170},
      {"score rose: falling floored at 229", 0, false, 0, 100, 1, 1, 2290},
      {"failed low adds 119", 0, true, 100, 100, 1, 1, 4760},
      {"failed low and falling, capped", 0, true, 160, 100, 1, 1, 7150},
      {"best-move changes stretch", 1.5, false, 100, 100, 1, 1, 8925},
      {"stable for 3x its depth: no reduction yet", 0, false, 100, 100, 3, 1, 3570},
      {"stable for more than 3x", 0, false, 100, 100, 4, 1, 3570 / r13},
      {"stable for more than 4x", 0, false, 100, 100, 5, 1, 3570 / r169},
      {"stable for more than 5x", 0, false, 100, 100, 6, 1, 3570 / (r169 * r13)},
      {"12 is not more than 4 x 3", 0, false, 100, 100, 12, 3, 3570 / r13},
      {"16 is more than 5 x 3", 0, false, 100, 100, 16, 3, 3570 / (r169 * r13)},
      {"best move still unknown (depth 0)", 0, false, 100, 100, 1, 0, 3570 / (r169 * r13)},
  };
  for (const Case& c : cases) {
    const double limit = iteration_time_limit(6080, c.best_move_changes, c.failed_low, c.previous_score, c.best,
                                              c.completed_depth, c.stable_since);
    EXPECT_NEAR(limit, c.limit_ms, 1e-9 * c.limit_ms) << c.name;
  }
  EXPECT_EQ(iteration_time_limit(0, 3, true, 0, 0, 1, 1), 0.0) << "no optimum, no time";
  // The reductions are the products of 1.3 exactly as doubles: a different rounding of 1.69 shows.
  const double unreduced = iteration_time_limit(6080, 0, false, 100, 100, 1, 1);
  EXPECT_EQ(iteration_time_limit(6080, 0, false, 100, 100, 5, 1), unreduced / r169);
  EXPECT_EQ(iteration_time_limit(6080, 0, false, 100, 100, 6, 1), unreduced / (r169 * r13));
  EXPECT_NE(unreduced / r169, unreduced / 1.69) << "the fixture must tell the two roundings apart";
}

}  // namespace
}  // namespace korvel
