#pragma once

#include "board/types.h"
#include "search/search_stack.h"

namespace korvel {

class Thread;

// Score scale of the search.
inline constexpr Value VALUE_NONE = 32002;
inline constexpr Value VALUE_INFINITE = 32001;
inline constexpr Value VALUE_MATE = 32000;
inline constexpr Value VALUE_PROVEN = 31744;  // |v| at or above this: a proven win or loss
inline constexpr Value VALUE_SHORTCUT_LIMIT = 10000;

// Proven values are stored relative to the node so that they stay true at any ply.
inline Value value_to_tt(Value v, int ply) {
  return v >= VALUE_PROVEN ? v + ply : v <= -VALUE_PROVEN ? v - ply : v;
}
inline Value value_from_tt(Value v, int ply) {
  if (v == VALUE_NONE) return v;
  return v >= VALUE_PROVEN ? v - ply : v <= -VALUE_PROVEN ? v + ply : v;
}
// The value of a position that the win check decided in r plies (r > 0 the side to move wins).
inline Value proven_value(int r, int ply) { return r > 0 ? VALUE_NONE - ply - r : ply - VALUE_NONE - r; }

// The principal-variation and zero-window nodes of the alpha-beta search. They return 0 as soon
// as the stop flag is seen after a move; callers discard such values.
Value search_pv(Thread& thread, SearchStack* ss, Value alpha, Value beta, int depth);
Value search_scout(Thread& thread, SearchStack* ss, Value alpha, Value beta, int depth, bool skip_pruning);

// The depth-0 routines: a stand-pat evaluation after a quiet move, and a search of the forced
// replies after a threat.
Value leaf_eval(Thread& thread, SearchStack* ss, Value beta, int depth);
Value leaf_eval_pv(Thread& thread, SearchStack* ss, Value beta, int depth);
Value threat_search(Thread& thread, SearchStack* ss, Value alpha, Value beta, int depth);
Value threat_search_pv(Thread& thread, SearchStack* ss, Value alpha, Value beta, int depth);

}  // namespace korvel
