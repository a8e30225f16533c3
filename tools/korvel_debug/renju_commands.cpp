// The renju rule's forbidden points of a position, from the plain reference module.
#include <cstdio>

#include "board/forbidden.h"
#include "debug_command.h"

namespace korvel::debug {

namespace {

// Plays the moves of args[first..] on grid, black (colour 1) first; false after printing why.
bool play_moves(const Args& args, std::size_t first, RenjuGrid& grid) {
  // Colour 1 starts and the colour flips only after a stone is set, so the odd moves are black.
  Color color = kColor1;
  for (std::size_t i = first; i < args.size(); ++i) {
    Point p = 0;
    if (!parse_move(args[i], grid.height, grid.width, p)) return false;
    // Stones played before a bad or repeated move stay on grid, so callers stop on false.
    if (grid.at(p) != kEmpty) {
      taken(p);
      return false;
    }
    grid.set(p, color);
    color = other_color(color);
  }
  return true;
}

// Only the three forbidden kinds have a digit; any other kind falls back to the dot of an empty
// square.
char kind_mark(ForbiddenKind kind) {
  switch (kind) {
    case ForbiddenKind::overline: return '6';
    case ForbiddenKind::double_four: return '4';
    case ForbiddenKind::double_three: return '3';
    default: return '.';
  }
}

int run_forbid(const Args& args) {
  int height = 0, width = 0;
  if (args.size() < 2 || !parse_size(args[1], height, width)) return fail("forbid needs a SIZE (try --help)");
  // SIZE is written width first (15x10 is 15 columns and 10 rows), while the grid takes height
  // first.
  RenjuGrid grid(height, width);
  if (!play_moves(args, 2, grid)) return kUsageStatus;
  // Computed once for the finished position, because the cell function below runs for each square
  // and only searches this list. It tries the forbidden points before the stones, and a cell with
  // neither gets the dot.
  const std::vector<ForbiddenPoint> points = forbidden_points(grid);
  std::printf("board %dx%d, forbidden points for black (colour 1)\n", width, height);
  print_board_rows(height, width, [&](Point p) {
    for (const ForbiddenPoint& f : points)
      if (f.point == p) return kind_mark(f.kind);
    const Color c = grid.at(p);
    return c == kColor1 ? 'X' : c == kColor2 ? 'O' : '.';
  });
  for (const ForbiddenPoint& f : points) std::printf("forbidden %s %s\n", point_text(f.point).c_str(), forbidden_kind_name(f.kind));
  return 0;
}

int run_forbid_why(const Args& args) {
  int height = 0, width = 0;
  Point p = 0;
  if (args.size() < 3 || !parse_size(args[1], height, width))
    return fail("forbid-why needs a SIZE and a POINT (try --help)");
  // POINT is read ahead of the moves and is not set on the grid here; explain_point gets the
  // position and the point separately. The moves therefore start at args[3].
  if (!parse_move(args[2], height, width, p)) return kUsageStatus;
  RenjuGrid grid(height, width);
  if (!play_moves(args, 3, grid)) return kUsageStatus;
  // Passed through %s so that the text is never read as a format; no newline is added.
  std::printf("%s", explain_point(grid, p).c_str());
  return 0;
}

}  // namespace

std::vector<DebugCommand> renju_commands() {
  return {
      {"forbid",
       "forbid SIZE [Y,X ...]\n      plays the moves (black, colour 1, first; colours alternate) and prints the board with\n"
       "      black's forbidden points under the renju rule marked 6 (overline), 4 (double four) or\n"
       "      3 (double three), then one line per point: forbidden Y,X KIND",
       run_forbid},
      {"forbid-why",
       "forbid-why SIZE POINT [Y,X ...]\n      plays the moves as forbid does and explains a black stone on POINT (Y,X): its kind\n"
       "      (none, five, overline, double four, double three), then per direction the five or\n"
       "      overline, the fours and their completing points, and each three with its\n"
       "      straight-four points and whether each of those is allowed or forbidden (and how)",
       run_forbid_why},
  };
}

}  // namespace korvel::debug
