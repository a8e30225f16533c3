#pragma once

namespace korvel {

// Fills the threat-class table; must run before any Board is created.
void build_class_table();

}  // namespace korvel
