#pragma once

#include <cstdint>
#include <cstdlib>

namespace korvel {

// Move-ordering statistics of one search thread, indexed by a move's history index: its square
// plus the colour-1 bit (move & 0x7ff), so the high bits of a generated move never matter.
inline constexpr int kHistoryTableSize = 2048;
inline constexpr std::uint32_t kHistoryIndexMask = 0x7FF;

inline constexpr std::uint32_t history_index(std::uint32_t move) { return move & kHistoryIndexMask; }

// A move is "real" for the statistics when it carries a colour: not 0, not the null-move marker.
inline constexpr bool is_real_move(std::uint32_t move) { return move >= 1024; }

using FollowupRow = std::int16_t[kHistoryTableSize];

struct HistoryTables {
  std::int16_t move_history[kHistoryTableSize];
  std::uint32_t counter_moves[kHistoryTableSize];
  std::int16_t followup_history[kHistoryTableSize][kHistoryTableSize];  // [previous move][reply]

  void clear();
};

// Bonus for a cutoff at this depth: depth squared up to 17, nothing deeper.
inline constexpr int stat_bonus(int depth) { return depth <= 17 ? depth * depth : 0; }

// Bonuses beyond this would overflow the gravity formulas, so they leave entries unchanged.
inline constexpr int kMaxHistoryBonus = 323;
inline constexpr int kMoveHistoryDivisor = 324;
inline constexpr int kFollowupDivisor = 936;

// Gravity update: the entry moves towards 32 * bonus and saturates smoothly.
inline void update_history_entry(std::int16_t& entry, int bonus, int divisor) {
  int magnitude = std::abs(bonus);
  if (magnitude > kMaxHistoryBonus) return;
  int e = entry;
  entry = static_cast<std::int16_t>(e + 32 * bonus - e * magnitude / divisor);
}

}  // namespace korvel
