#pragma once

// The renju rule's forbidden points and the win conditions of the standard and renju rules, as a
// plain reference: every question is answered by placing stones on a copy of a small grid and
// counting runs, with no incremental tables. It is slow on purpose and meant to be read: a
// reference that faster code for these rules can be checked against.
//
// Black is colour 1 (the first player), white colour 2. Under renju black wins only with exactly
// five in a row and may not play a forbidden point; white wins with five or more. Under the
// standard rule exactly five wins for either colour and six or more wins nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

namespace korvel {

// A grid of up to kMaxBoardSize x kMaxBoardSize cells, each kEmpty, kColor1 or kColor2, indexed
// by the engine's Point (x in the low bits, y above). Kept apart from Board so that the reference
// depends on nothing it is meant to check.
struct RenjuGrid {
  int height = 0;
  int width = 0;
  Color cells[kMaxBoardSize][kMaxBoardSize] = {};  // [y][x]

  // Sizes outside 1..kMaxBoardSize are clamped into it.
  RenjuGrid(int grid_height, int grid_width);

  bool on_grid(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool on_grid(Point p) const { return on_grid(point_x(p), point_y(p)); }
  // kWall off the grid, so a run or a completing point never leaves it.
  Color at(int x, int y) const { return on_grid(x, y) ? cells[y][x] : kWall; }
  Color at(Point p) const { return at(point_x(p), point_y(p)); }
  // Ignored off the grid.
  void set(Point p, Color c);
};

// What a black stone on an empty point does. makes_five wins at once and is never forbidden,
// whatever else the stone makes; of the forbidden kinds the first that applies is named, in the
// order overline, double_four, double_three.
enum class ForbiddenKind : std::uint8_t { none, makes_five, overline, double_four, double_three };

struct ForbiddenPoint {
  Point point;
  ForbiddenKind kind;
  bool operator==(const ForbiddenPoint&) const = default;
};

// The length of the run of stones of p's colour through p along direction d (0 for an empty or
// off-grid point).
int run_length(const RenjuGrid& grid, Point p, int d);

// Whether the stone on p is part of a run of exactly five, or of five or more, in some direction.
bool exact_five(const RenjuGrid& grid, Point p);
bool five_or_more(const RenjuGrid& grid, Point p);

// Whether the stone just played on p wins: under renju black needs exactly five and white five or
// more; under the standard rule both need exactly five. False for an empty point.
bool renju_wins(const RenjuGrid& grid, Point p);
bool standard_wins(const RenjuGrid& grid, Point p);

// The kind of a black move on p. A point that is not empty or not on the grid is no move at all
// and answers none.
ForbiddenKind forbidden_kind(const RenjuGrid& grid, Point p);

// Every empty point forbidden for black, in ascending Point order.
std::vector<ForbiddenPoint> forbidden_points(const RenjuGrid& grid);

// The reason for the kind of a black move on p, one line per direction: the five, the overline,
// the fours with their completing points, and each three with its straight-four points, naming
// for a three that is no real three the kind that forbids each of those points.
std::string explain_point(const RenjuGrid& grid, Point p);

// "none", "five", "overline", "double four", "double three".
const char* forbidden_kind_name(ForbiddenKind kind);

// A point as "Y,X", the order korvel-debug reads moves in.
std::string point_text(Point p);

}  // namespace korvel
