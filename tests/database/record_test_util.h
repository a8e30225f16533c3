/*
 * Turns short literal lists into the move and byte vectors that the record tests compare.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "board/types.h"

namespace korvel::test {

using Bytes = std::vector<std::uint8_t>;

// Stones as (x, y) pairs in play order.
inline std::vector<Move> moves_of(std::initializer_list<std::pair<int, int>> stones) {
  std::vector<Move> moves;
  for (const auto& [x, y] : stones) moves.push_back(make_point(x, y));
  return moves;
}

// Taking int lets callers mix characters, hex and int variables without narrowing errors; the cast
// keeps the low eight bits.
inline Bytes bytes_of(std::initializer_list<int> values) {
  Bytes bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

}  // namespace korvel::test
