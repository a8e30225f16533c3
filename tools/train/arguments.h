#pragma once

// Reading the training programs' numeric arguments.

#include <cstdlib>

namespace korvel::train {

// A whole number from low to high, the whole text and nothing else.
inline bool number(const char* text, long long low, long long high, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, 10);
  return end != text && *end == 0 && value >= low && value <= high;
}

}  // namespace korvel::train
