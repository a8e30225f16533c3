#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/history.h"

namespace korvel {

// The marker of a null move in current_move: a square with no colour.
inline constexpr Move NULL_MOVE = 0x3ff;

// The deepest ply a search reaches; nodes there only evaluate.
inline constexpr int kMaxPly = 128;
// Entries kept below the root: the search reads up to six plies back.
inline constexpr int kStackEntriesBelowRoot = 7;
// A node writes up to two plies ahead of itself.
inline constexpr int kStackEntriesAbovePly = 2;
inline constexpr int kSearchStackSize = kStackEntriesBelowRoot + kMaxPly + kStackEntriesAbovePly + 1;

// Longest variation kept: the deepest node plus the tactical tail that may follow it.
inline constexpr int kMaxPvLength = kMaxPly + 4;

// One record per ply of the current search path.
struct SearchStack {
  std::int32_t ply;
  std::int32_t static_eval;
  std::int32_t history_score;  // history sum of the move made from here minus a base
  std::int32_t move_count;
  Move current_move;
  Move excluded_move;
  Move killer;
  Move* pv;               // zero-terminated variation below this node (PV nodes only)
  std::int16_t* followup;  // followup_history row of current_move, or null
};

}  // namespace korvel
