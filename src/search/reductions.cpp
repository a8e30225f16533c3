#include "search/reductions.h"

namespace korvel {

// The tables themselves arrive with the search; start-up already calls this in its place.
void init_reductions(unsigned /*caution*/) {}

}  // namespace korvel
