#pragma once

#include <algorithm>
#include <cstdint>

namespace korvel {

inline constexpr int kReductionDepths = 64;       // depth 0..63
inline constexpr int kReductionMoveCounts = 64;   // move count 0..63
inline constexpr int kMoveCountLimitDepths = 16;  // depth 0..15
inline constexpr unsigned kMaxCautionFactor = 4;
// The caution factor at start-up and for out-of-range settings.
inline constexpr unsigned kDefaultCautionFactor = 2;

enum ReductionKind { SCOUT_REDUCTION = 0, PV_REDUCTION = 1 };

// Late-move reductions in plies, [kind][improving][depth][move count]. Row depth 0 and column
// move count 0 stay 0: the search never reads them.
extern std::int32_t reductions[2][2][kReductionDepths][kReductionMoveCounts];

// Move-count pruning limits, [improving][depth].
extern std::int32_t move_count_limit[2][kMoveCountLimitDepths];

// Builds both tables for a caution factor 0..kMaxCautionFactor (a higher factor reduces more).
// Called at start-up with 2 and again by INFO CAUTION_FACTOR between searches; every cell the
// search reads is rewritten, so nothing of an earlier factor survives.
void init_reductions(unsigned caution);

// The divisor of ln(depth) × ln(move count) for a caution factor.
double reduction_divisor(unsigned caution);

inline int reduction(ReductionKind kind, bool improving, int depth, int move_count) {
  return reductions[kind][improving][std::clamp(depth, 0, kReductionDepths - 1)]
                   [std::clamp(move_count, 0, kReductionMoveCounts - 1)];
}

inline int scout_reduction(bool improving, int depth, int move_count) {
  return reduction(SCOUT_REDUCTION, improving, depth, move_count);
}

inline int pv_reduction(bool improving, int depth, int move_count) {
  return reduction(PV_REDUCTION, improving, depth, move_count);
}

inline int move_count_limit_for(bool improving, int depth) {
  return move_count_limit[improving][std::clamp(depth, 0, kMoveCountLimitDepths - 1)];
}

}  // namespace korvel
