#pragma once

// The classic evaluation's weights of threat classes 2..9 for the side to move and for the side
// that waits; the side to move's threats count about four times as much. The learned evaluation
// starts its fit from them.

#include "board/class_table.h"

namespace korvel {

inline constexpr int kFirstWeightedClass = CLASS_THREE_PLUS;
inline constexpr int kLastWeightedClass = CLASS_MAKES_FIVE;
inline constexpr int kMoverWeight[8] = {1050, 714, 840, 1176, 1386, 1512, 1612, 2419};
inline constexpr int kWaiterWeight[8] = {250, 170, 200, 280, 330, 360, 384, 576};

// The weight of a class, 0 outside the weighted ones.
constexpr int class_weight(const int* weights, int cls) {
  return cls >= kFirstWeightedClass && cls <= kLastWeightedClass ? weights[cls - kFirstWeightedClass] : 0;
}

}  // namespace korvel
