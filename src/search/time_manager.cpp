#include "search/time_manager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korvel {

namespace {

constexpr double kImportanceCentre = 64.5;
constexpr double kImportanceSlope = 0.14598540145985403;
constexpr double kImportanceExponent = -0.171;
// Extra weight per ply for the first moves after the engine learns its colour.
constexpr double kEarlyMoveBoostPerPly = 0.14285714285714285;
constexpr std::int64_t kEarlyMovePlies = 4;
constexpr std::int64_t kMinimumOverheadMs = 10;
// Share of the remaining time a move may stretch to, and the cap of its ratio to the optimum.
constexpr double kStealShare = 0.34;
constexpr double kMaxRatio = 7.3;
// Pondering earns 30% more optimum time, since the opponent's time was used too.
constexpr std::int64_t kPonderBonusNumerator = 13;
constexpr std::int64_t kPonderBonusDenominator = 10;

std::int32_t clamp_to_int32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

double move_importance(std::int64_t ply) {
  return std::pow(1.0 + std::exp((static_cast<double>(ply) - kImportanceCentre) * kImportanceSlope),
                  kImportanceExponent) +
         DBL_MIN;
}

void TimeManager::init(const SearchLimits& limits, std::int64_t ply, std::int64_t first_color_ply, bool ponder) {
  start_time = limits.start_time;
  // All sums in 64 bits: managers send 2147483647 for "no match clock", and adding increments
  // to it must not wrap around to a negative budget.
  const std::int64_t time_left = limits.time_left;
  const std::int64_t available = std::min<std::int64_t>(time_left, limits.turn_time);
  if (available <= 0) {
    optimum = maximum = 1;
    return;
  }
  std::int64_t best = available, most = available;
  if (available != 1) {
    const std::int64_t overhead = std::max<std::int64_t>(limits.match_time, kMinimumOverheadMs);
    const std::int64_t moves_to_go = std::max<std::int64_t>(limits.moves_to_go, 1);
    double this_move = move_importance(ply);
    if (ply < first_color_ply + kEarlyMovePlies)
      this_move *= 1.0 + static_cast<double>(first_color_ply + kEarlyMovePlies - ply) * kEarlyMoveBoostPerPly;

    double later_moves = 0;  // importance of our own moves 2, 4, ... plies later
    for (std::int64_t h = 1; h <= moves_to_go; ++h) {
      const double total = static_cast<double>(
          std::max<std::int64_t>(time_left + (h - 1) * limits.time_increment - (h + 1) * overhead, 0));
      std::int64_t t1, t2;
      if (h == 1) {
        t1 = t2 = static_cast<std::int64_t>(total) + 1;
      } else {
        later_moves += move_importance(ply + 2 * (h - 1));
        const double share = this_move / (this_move + later_moves);
        const double stretch = std::min((kStealShare * later_moves + this_move) / (later_moves + this_move),
                                        kMaxRatio * this_move / (later_moves + kMaxRatio * this_move));
        t1 = static_cast<std::int64_t>(share * total) + 1;
        t2 = static_cast<std::int64_t>(stretch * total) + 1;
      }
      best = std::min(best, t1);
      most = std::min(most, t2);
    }
  }
  if (ponder) best = std::min(kPonderBonusNumerator * best / kPonderBonusDenominator, most);
  optimum = clamp_to_int32(best);
  maximum = clamp_to_int32(most);
}

namespace {

// How much a failed low, a falling score and an unstable best move stretch the optimum, and how
// much a long-stable best move shrinks it.
constexpr int kFallingFailedLow = 119;
constexpr int kFallingPerPoint = 6;
constexpr int kFallingBase = 357;
constexpr int kFallingMin = 229;
constexpr int kFallingMax = 715;
constexpr double kTimeScale = 0.001644736842105263;  // 1 / 608
constexpr double kStableReduction = 1.3;

}  // namespace

double iteration_time_limit(std::int32_t optimum, double best_move_changes, bool failed_low, Value previous_score,
                            Value best, int completed_depth, int stable_since) {
  const int falling = std::clamp(kFallingFailedLow * failed_low + kFallingPerPoint * (previous_score - best) + kFallingBase,
                                 kFallingMin, kFallingMax);
  double reduction = completed_depth > 4 * stable_since   ? kStableReduction * kStableReduction
                     : completed_depth > 3 * stable_since ? kStableReduction
                                                          : 1.0;
  if (completed_depth > 5 * stable_since) reduction *= kStableReduction;
  return optimum * kTimeScale * (best_move_changes + 1) * falling / reduction;
}

}  // namespace korvel
