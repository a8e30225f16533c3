#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "search/history.h"
#include "search/move_stats.h"

namespace korvel {
namespace {

// A node six plies deep whose ancestors own follow-up rows: ss-1, ss-2, ss-4 and ss-6 are read by
// the update, ss-3 and ss-5 point at a row that must stay untouched.
struct StatsNode {
  std::unique_ptr<HistoryTables> h = std::make_unique<HistoryTables>();
  SearchStack stack[8]{};
  SearchStack* ss = &stack[7];
  static constexpr int kRow1 = 1100, kRow2 = 1101, kRow4 = 1102, kRow6 = 1103, kUnread = 1104;

  StatsNode() {
    h->clear();
    (ss - 1)->followup = h->followup_history[kRow1];
    (ss - 2)->followup = h->followup_history[kRow2];
    (ss - 3)->followup = h->followup_history[kUnread];
    (ss - 4)->followup = h->followup_history[kRow4];
    (ss - 5)->followup = h->followup_history[kUnread];
    (ss - 6)->followup = h->followup_history[kRow6];
  }
  std::int16_t row(int r, Move m) const { return h->followup_history[r][history_index(m)]; }
};

const Move kBest = move_of(make_point(7, 7), kColor1);
const Move kTried = move_of(make_point(8, 8), kColor1);
const Move kPrevious = move_of(make_point(6, 6), kColor2);

// Depth 4 gives a bonus of 16. Figures are the gravity update worked by hand: 1000 moves up by
// 32 * 16 less 1000 * 16 / 324 (49), -500 down by 512 less 24, a zero follow-up entry by 512 (256
// for the half bonus of ss-6).
TEST(MoveStats, CutoffTeachesKillerCounterAndHistories) {
  StatsNode n;
  n.h->move_history[history_index(kBest)] = 1000;
  n.h->move_history[history_index(kTried)] = -500;
  (n.ss - 1)->current_move = kPrevious;
  const Move tried[] = {kTried};
  update_move_stats(*n.h, n.ss, kBest, tried, 1, stat_bonus(4));

  EXPECT_EQ(n.ss->killer, kBest);
  EXPECT_EQ(n.h->counter_moves[history_index(kPrevious)], kBest);
  EXPECT_EQ(n.h->move_history[history_index(kBest)], 1463);
  EXPECT_EQ(n.h->move_history[history_index(kTried)], -988);
  const struct {
    int row;
    int best, tried;
  } rows[] = {{StatsNode::kRow1, 512, -512}, {StatsNode::kRow2, 512, -512}, {StatsNode::kRow4, 512, -512},
              {StatsNode::kRow6, 256, -256}, {StatsNode::kUnread, 0, 0}};
  for (const auto& r : rows) {
    EXPECT_EQ(n.row(r.row, kBest), r.best) << "follow-up row " << r.row;
    EXPECT_EQ(n.row(r.row, kTried), r.tried) << "follow-up row " << r.row;
  }
}

// The order of the steps shows where one history entry gets both updates: a tried move on the
// best move's square (its candidate bits differ) is penalised after the best move's bonus, so
// 1000 goes to 1463 and then to 879 (the other order would give 930).
TEST(MoveStats, BestIsRewardedBeforeTheTriedMovesArePenalised) {
  StatsNode n;
  n.h->move_history[history_index(kBest)] = 1000;
  const Move tried[] = {kBest | kFiveMark};
  update_move_stats(*n.h, n.ss, kBest, tried, 1, stat_bonus(4));
  EXPECT_EQ(n.h->move_history[history_index(kBest)], 879);
}

// The killer and the counter change whatever the bonus; the tables only for bonuses that fit.
TEST(MoveStats, KillerAndCounterChangeEvenWhenTheTablesCannot) {
  struct Case {
    const char* name;
    Move previous;
    int bonus;
    bool counter_set;
    std::int16_t best_history;
  };
  const Case cases[] = {
      {"bonus too large for the tables", kPrevious, kMaxHistoryBonus + 1, true, 1000},
      {"depth 18 and beyond: bonus 0", kPrevious, stat_bonus(18), true, 1000},
      {"after a null move: no counter", NULL_MOVE, stat_bonus(4), false, 1463},
      {"at the root: no previous move", 0, stat_bonus(4), false, 1463},
  };
  for (const Case& c : cases) {
    StatsNode n;
    n.h->move_history[history_index(kBest)] = 1000;
    n.ss->killer = kTried;
    (n.ss - 1)->current_move = c.previous;
    const Move tried[] = {kTried};
    update_move_stats(*n.h, n.ss, kBest, tried, 1, c.bonus);
    EXPECT_EQ(n.ss->killer, kBest) << c.name;
    EXPECT_EQ(n.h->counter_moves[history_index(c.previous)], c.counter_set ? kBest : 0u) << c.name;
    EXPECT_EQ(n.h->move_history[history_index(kBest)], c.best_history) << c.name;
    if (c.best_history == 1000) {
      EXPECT_EQ(n.row(StatsNode::kRow1, kTried), 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvel
