// Written by korvel-write-tables: no fit: the classic weights
#include "board/learned_weights.h"

namespace korvel {

namespace {

const FittedCombo kFitted0[] = {
    {0, 0, 0, 0, 0},
};

const FittedCombo kFitted1[] = {
    {0, 0, 0, 0, 0},
};

const FittedCombo kFitted2[] = {
    {0, 0, 0, 0, 0},
};

const FittedCombo kFitted3[] = {
    {0, 0, 0, 0, 0},
};

const FittedSet kFittedSets[kLearnedSetCount] = {
    {kFitted0, 0, 16},  // freestyle
    {kFitted1, 0, 16},  // standard
    {kFitted2, 0, 16},  // renju-black
    {kFitted3, 0, 16},  // renju-white
};

}  // namespace

const FittedSet& fitted_set(LearnedSet set) { return kFittedSets[static_cast<int>(set)]; }

}  // namespace korvel
