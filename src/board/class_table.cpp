#include "board/class_table.h"

namespace korvel {

// The class table arrives with the threat classes; start-up already calls this in its place.
void build_class_table() {}

}  // namespace korvel
