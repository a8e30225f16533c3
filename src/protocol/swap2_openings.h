#pragma once

#include <array>
#include <cstdint>

#include "board/types.h"

namespace korvel {

// Number of fixed three-stone openings the engine chooses from as the first player.
inline constexpr std::uint32_t kSwap2OpeningCount = 3;

// The squares of fixed opening `index` (modulo the count) on a board of the given size, in the
// order black, white, black. Always three distinct squares on the board: boards too small for an
// opening get it moved towards the centre, or a compact opening around the centre.
std::array<Point, 3> swap2_opening_squares(int height, int width, std::uint32_t index);

}  // namespace korvel
