#pragma once

namespace korvel {

// Builds the late-move reduction table and the move-count limits for a caution factor 0..4.
// Called at start-up with 2 and again by INFO CAUTION_FACTOR between searches.
void init_reductions(unsigned caution);

}  // namespace korvel
