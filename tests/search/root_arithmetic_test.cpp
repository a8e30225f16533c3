/*
 * Checks the integer arithmetic around the root against figures worked by hand: aspiration
 * windows, the evaluation offset, history updates and the messages sent when the score swings. No
 * board or search is involved. Steps within a test often build on each other, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include "search/aspiration.h"
#include "search/history.h"
#include "protocol/search_report.h"
#include "search/score_messages.h"

namespace korvel {
namespace {

TEST(Aspiration, WindowsAndWidening) {
  AspirationWindow shallow = AspirationWindow::start(4, 300);
  EXPECT_EQ(shallow.alpha, -32001);
  EXPECT_EQ(shallow.beta, 32001);

  AspirationWindow w = AspirationWindow::start(5, 100);
  EXPECT_EQ(w.alpha, 83);
  EXPECT_EQ(w.beta, 117);
  w.fail_low(50);  // beta = (83 + 117) / 2, alpha = 50 - 17, delta = 17 + 4 + 5
  EXPECT_EQ(w.beta, 100);
  EXPECT_EQ(w.alpha, 33);
  EXPECT_EQ(w.delta, 26);
  w.fail_high(140);  // alpha = (33 + 100) / 2 = 66, beta = 140 + 26
  EXPECT_EQ(w.alpha, 66);
  EXPECT_EQ(w.beta, 166);
  // 26 + 26 / 4 + 5 = 37. The bound above was moved by the old delta, 26, before it grew.
  EXPECT_EQ(w.delta, 37);

  AspirationWindow negative = AspirationWindow::start(6, -100);
  negative.fail_low(-32000);
  EXPECT_EQ(negative.beta, -100);  // (-117 + -83) / 2 truncates toward zero
  // -32000 - 17 would be -32017, so the bound stops at -32001.
  EXPECT_EQ(negative.alpha, -32001);

  // The window from start() is -17 to 17 here, whose sum is even; the bounds are set by hand to
  // get an odd one.
  AspirationWindow odd = AspirationWindow::start(6, 0);
  odd.alpha = -7;
  odd.beta = 0;
  odd.fail_low(-20);
  EXPECT_EQ(odd.beta, -3);  // -7 / 2 = -3, not -4

  AspirationWindow near_win = AspirationWindow::start(9, 31995);
  EXPECT_EQ(near_win.beta, 32001);
}

TEST(Aspiration, EvalOffset) {
  EXPECT_EQ(eval_offset_for(1, 5000), 42);
  EXPECT_EQ(eval_offset_for(4, -5000), 42);
  // The figures follow 42 + 88 * score / (|score| + 200): 88 * 200 / 400 = 44, giving 86 or -2.
  // The depths below 5 tried above ignore the score.
  EXPECT_EQ(eval_offset_for(5, 200), 86);
  EXPECT_EQ(eval_offset_for(5, -200), -2);
  EXPECT_EQ(eval_offset_for(7, 0), 42);
  EXPECT_EQ(eval_offset_for(7, 31000), 42 + 88 * 31000 / 31200);
}

TEST(History, BonusAndGravity) {
  EXPECT_EQ(stat_bonus(1), 1);
  EXPECT_EQ(stat_bonus(17), 289);
  // 18 squared would be 324, a bonus that update_history_entry() refuses below.
  EXPECT_EQ(stat_bonus(18), 0);
  std::int16_t e = 0;
  update_history_entry(e, 100, kMoveHistoryDivisor);
  EXPECT_EQ(e, 3200);
  update_history_entry(e, -100, kMoveHistoryDivisor);  // 3200 - 3200 - 3200*100/324 = -987
  EXPECT_EQ(e, -987);
  update_history_entry(e, 324, kMoveHistoryDivisor);  // beyond the cap: unchanged
  EXPECT_EQ(e, -987);
  std::int16_t f = 1000;
  update_history_entry(f, 0, kFollowupDivisor);
  EXPECT_EQ(f, 1000);
  EXPECT_EQ(history_index(0x8000'0C05u), 0x405u);
  EXPECT_EQ(history_index(0x805u), 0x005u);
  EXPECT_FALSE(is_real_move(0x3FF));
  EXPECT_TRUE(is_real_move(0x400));
}

TEST(ScoreMood, MessagesWhenTheOutlookChanges) {
  struct Step {
    int score;
    const char* line;  // nullptr: no message
  };
  // Plain scores are shown divided by 4 and truncated, so 151 reads 37. The first game reports
  // +M10 from 31990, not the later 31985.
  const std::vector<std::vector<Step>> games = {
      {{31990, nullptr}, {31985, nullptr}, {200, "MESSAGE :-{ +M10 -> 50"}},
      {{31990, nullptr}, {-31990, "MESSAGE :-O +M10 -> -M10"}},
      {{400, nullptr}, {-204, "MESSAGE :-[ 100 -> -51"}},
      {{151, nullptr}, {-150, "MESSAGE :-[ 37 -> -37"}},
      {{400, nullptr}, {90, nullptr}, {-220, "MESSAGE :-/ 100 -> -55"}},  // peak drop after a calm score
      {{151, nullptr}, {60, nullptr}, {-150, "MESSAGE :-/ 37 -> -37"}},
      {{151, nullptr}, {60, nullptr}, {-149, nullptr}},  // a drop of 300 is not enough
      {{100, nullptr}, {-51, nullptr}},  // needs last score above 100
  };
  for (const auto& game : games) {
    // update() judges a score against earlier ones, so each game needs a fresh ScoreMood.
    ScoreMood mood;
    for (const auto& step : game) {
      auto change = mood.update(step.score);
      auto line = change ? std::optional<std::string>(mood_line(*change)) : std::nullopt;
      if (step.line == nullptr)
        EXPECT_FALSE(line.has_value()) << step.score << " gave " << line.value_or("");
      else
        EXPECT_EQ(line.value_or("(none)"), step.line);
    }
  }
}

}  // namespace
}  // namespace korvel
