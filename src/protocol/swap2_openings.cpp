#include "protocol/swap2_openings.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "protocol/text_forms.h"

namespace korvel {

namespace {

// Balanced openings in letter-number notation, laid out for boards of 15 rows and more.
constexpr std::array<std::string_view, kSwap2OpeningCount> kOpenings = {"h1h15i1", "g3h3i3", "h8h5h3"};
// The board the openings were laid out on: its centre is their reference point on smaller boards.
constexpr int kLayoutSize = 15;
constexpr int kLayoutCentre = kLayoutSize / 2;

bool distinct(const std::array<Point, 3>& squares) {
  return squares[0] != squares[1] && squares[0] != squares[2] && squares[1] != squares[2];
}

std::array<Point, 3> squares_of(const std::vector<std::uint32_t>& moves) {
  return {move_square(moves[0]), move_square(moves[1]), move_square(moves[2])};
}

}  // namespace

std::array<Point, 3> swap2_opening_squares(int height, int width, std::uint32_t index) {
  const std::string_view opening = kOpenings[index % kSwap2OpeningCount];
  const std::vector<std::uint32_t> as_written = parse_move_list(height, width, opening);
  if (as_written.size() == 3 && distinct(squares_of(as_written))) return squares_of(as_written);

  // Too small a board: keep each stone's offset from the centre, pulled in to the edge where it
  // would fall off. On the smallest boards that can put two stones on one square.
  const int cy = height / 2, cx = width / 2;
  std::array<Point, 3> moved{};
  const std::vector<std::uint32_t> laid_out = parse_move_list(kLayoutSize, kLayoutSize, opening);
  for (std::size_t i = 0; i < moved.size(); ++i) {
    const Point p = move_square(laid_out[i]);
    const int y = std::clamp(cy + point_y(p) - kLayoutCentre, 0, height - 1);
    const int x = std::clamp(cx + point_x(p) - kLayoutCentre, 0, width - 1);
    moved[i] = make_point(x, y);
  }
  if (distinct(moved)) return moved;

  // A compact opening that fits any board of at least 3 x 3.
  return {make_point(cx, cy), make_point(cx + 1, cy - 1), make_point(cx + 1, cy + 1)};
}

}  // namespace korvel
