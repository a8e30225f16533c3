/*
 * Zeroes the three move-ordering tables in place, so statistics build up again from neutral
 * entries.
 */
#include "search/history.h"

#include <cstring>

namespace korvel {

void HistoryTables::clear() {
  std::memset(move_history, 0, sizeof move_history);
  std::memset(counter_moves, 0, sizeof counter_moves);
  std::memset(followup_history, 0, sizeof followup_history);
}

}  // namespace korvel
