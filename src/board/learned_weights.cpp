// Written by korvel-write-tables; no fit yet: every set keeps the classic weights.
#include "board/learned_weights.h"

namespace korvel {

namespace {

const FittedSet kFittedSets[kLearnedSetCount] = {
    {nullptr, 0, 0},
    {nullptr, 0, 0},
    {nullptr, 0, 0},
    {nullptr, 0, 0},
};

}  // namespace

const FittedSet& fitted_set(LearnedSet set) { return kFittedSets[static_cast<int>(set)]; }

}  // namespace korvel
