#pragma once

// The fitted weights compiled into the engine, written by korvel-write-tables from a fit's
// output (tools/train). Only the combinations the fit moved away from the classic weights are
// listed; every other one keeps its classic weight.

#include <cstddef>
#include <cstdint>

#include "board/learned_evaluation.h"

namespace korvel {

struct FittedCombo {
  std::uint16_t combo;
  std::int16_t mover;
  std::int16_t waiter;
  std::int16_t order;
  std::int16_t block;
};

struct FittedSet {
  const FittedCombo* combos;
  std::size_t count;
  std::int32_t dense_sixteenths;  // 0: the classic term's weight
};

const FittedSet& fitted_set(LearnedSet set);

}  // namespace korvel
