#pragma once

#include <array>
#include <cstdint>

#include "board/types.h"

namespace korvel {

inline constexpr int kZobristCount = 2048;

namespace detail {

// SplitMix64 from a fixed seed: a well-mixed constant set, produced by the compiler so the keys
// are identical in every build and never depend on the clock.
constexpr std::array<Key, kZobristCount> make_zobrist_table() {
  std::array<Key, kZobristCount> table{};
  std::uint64_t state = 0x6b6f7276656c2121ULL;
  for (Key& key : table) {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    key = z ^ (z >> 31);
  }
  return table;
}

}  // namespace detail

// Indexed by the move anded with 0x7ff: Point + 1024 for a colour-1 stone, the Point itself for a
// colour-2 stone (the colour-2 bit falls outside the mask).
inline constexpr std::array<Key, kZobristCount> zobrist = detail::make_zobrist_table();

constexpr Key zobrist_of(Move m) { return zobrist[m & kZobristIndexMask]; }

}  // namespace korvel
