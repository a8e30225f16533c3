#pragma once

// What the search learns from a node's result: the follow-up histories of the moves before it,
// the killer and counter moves and the move history. Inline: they run at every cutoff.
#include <cstdint>

#include "search/history.h"
#include "search/search_stack.h"

namespace korvel {

// The follow-up rows of the moves one, two, four and six plies back, the last with half the bonus.
inline void update_followups(SearchStack* ss, Move m, int bonus) {
  const std::uint32_t i = history_index(m);
  if (std::int16_t* f = (ss - 1)->followup) update_history_entry(f[i], bonus, kFollowupDivisor);
  if (std::int16_t* f = (ss - 2)->followup) update_history_entry(f[i], bonus, kFollowupDivisor);
  if (std::int16_t* f = (ss - 4)->followup) update_history_entry(f[i], bonus, kFollowupDivisor);
  if (std::int16_t* f = (ss - 6)->followup) update_history_entry(f[i], bonus / 2, kFollowupDivisor);
}

// What a cutoff by `best` teaches: the killer of this ply, the counter move of the previous ply's
// move, and the histories (best up by `bonus` first, then the moves tried before it down).
inline void update_move_stats(HistoryTables& h, SearchStack* ss, Move best, const Move* tried, int count, int bonus) {
  ss->killer = best;
  update_history_entry(h.move_history[history_index(best)], bonus, kMoveHistoryDivisor);
  if (is_real_move(best)) update_followups(ss, best, bonus);
  const Move previous = (ss - 1)->current_move;
  if (is_real_move(previous)) h.counter_moves[history_index(previous)] = best;
  for (int k = 0; k < count; ++k) {
    update_history_entry(h.move_history[history_index(tried[k])], -bonus, kMoveHistoryDivisor);
    if (is_real_move(tried[k])) update_followups(ss, tried[k], -bonus);
  }
}

}  // namespace korvel
