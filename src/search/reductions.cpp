#include "search/reductions.h"

#include <cmath>

namespace korvel {

std::int32_t reductions[2][2][kReductionDepths][kReductionMoveCounts];
std::int32_t move_count_limit[2][kMoveCountLimitDepths];

namespace {

// The divisor falls linearly from 3.97 at caution 0 to 0.67 at caution 4: each step of caution
// makes every reduction larger.
constexpr double kCautionSlope = -0.8266666666666667;
constexpr double kCautionBase = 3.973333333333333;

// A scout node that is not improving is reduced one ply more; PV nodes two plies less.
constexpr int kScoutNotImprovingExtra = 1;
constexpr int kPvReductionRelief = 2;

constexpr std::int32_t kMoveCountLimits[2][kMoveCountLimitDepths] = {
    {0, 1, 2, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 15, 16, 18},
    {1, 1, 3, 4, 6, 9, 11, 14, 17, 20, 23, 27, 30, 34, 38, 42},
};

}  // namespace

double reduction_divisor(unsigned caution) {
  // Two statements, so that no compiler fuses them into one multiply-add with other rounding.
  double divisor = caution * kCautionSlope;
  divisor += kCautionBase;
  return divisor;
}

void init_reductions(unsigned caution) {
  const double k = 1.0 / reduction_divisor(caution);
  for (int improving = 0; improving < 2; ++improving) {
    const int scout_extra = improving ? 0 : kScoutNotImprovingExtra;
    for (int depth = 1; depth < kReductionDepths; ++depth) {
      // The order of the products is part of the table: ln(depth) × k first, then × ln(count).
      const double depth_factor = std::log(depth) * k;
      for (int count = 2; count < kReductionMoveCounts; ++count) {
        // std::round rounds halves away from zero.
        const auto r = static_cast<std::int32_t>(std::round(std::log(count) * depth_factor));
        reductions[SCOUT_REDUCTION][improving][depth][count] = r + scout_extra;
        reductions[PV_REDUCTION][improving][depth][count] = std::max(r - kPvReductionRelief, 0);
      }
      reductions[SCOUT_REDUCTION][improving][depth][1] = scout_extra;
      reductions[PV_REDUCTION][improving][depth][1] = 0;
    }
  }
  std::copy(&kMoveCountLimits[0][0], &kMoveCountLimits[0][0] + 2 * kMoveCountLimitDepths, &move_count_limit[0][0]);
}

}  // namespace korvel
