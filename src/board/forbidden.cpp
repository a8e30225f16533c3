#include "board/forbidden.h"

#include <algorithm>
#include <set>

namespace korvel {

namespace {

// Cell steps of the four line directions, in the order of types.h (vertical, horizontal,
// anti-diagonal, diagonal).
constexpr int kStepX[kDirectionCount] = {0, 1, -1, 1};
constexpr int kStepY[kDirectionCount] = {1, 0, 1, 1};
constexpr const char* kDirectionName[kDirectionCount] = {"vertical", "horizontal", "anti-diagonal", "diagonal"};

constexpr int kFive = 5;
constexpr int kStraightFourRun = 4;
// The farthest cell from a move that a five through the move can reach.
constexpr int kReach = kFive - 1;

// A cell of the line through p along d, k steps away (kWall off the grid).
Color line_cell(const RenjuGrid& g, Point p, int d, int k) {
  return g.at(point_x(p) + k * kStepX[d], point_y(p) + k * kStepY[d]);
}

Point line_point(Point p, int d, int k) {
  return make_point(point_x(p) + k * kStepX[d], point_y(p) + k * kStepY[d]);
}

// The run of p's colour through the cell k steps from p along d, as offsets from p.
struct Run {
  int low;
  int high;
  int length() const { return high - low + 1; }
  bool covers(int k) const { return low <= k && k <= high; }
};

Run run_through(const RenjuGrid& g, Point p, int d, int k) {
  const Color c = line_cell(g, p, d, k);
  Run run{k, k};
  while (line_cell(g, p, d, run.low - 1) == c) --run.low;
  while (line_cell(g, p, d, run.high + 1) == c) ++run.high;
  return run;
}

// Whether a black stone k steps from p along d (an empty cell) would make exactly five along d
// together with the stone on p; the stones of that five but the new one go into stones, as bits
// of their offsets from p (+ kReach).
bool completes_five(RenjuGrid& g, Point p, int d, int k, unsigned& stones) {
  const Point c = line_point(p, d, k);
  g.set(c, kColor1);
  const Run run = run_through(g, p, d, k);
  g.set(c, kEmpty);
  if (run.length() != kFive || !run.covers(0)) return false;
  stones = 0;
  for (int i = run.low; i <= run.high; ++i)
    if (i != k) stones |= 1u << (i + kReach);
  return true;
}

// What a black stone on p (already placed) makes along one line.
struct LineReport {
  int run = 0;
  int fours = 0;                      // distinct fours: a straight four is one four, two points
  std::vector<Point> four_points;     // the points completing them to exactly five
  std::vector<Point> straight_points; // one more stone here makes a straight four through p
};

// A straight four: the run through p, with the new stone k steps away in it, is four long and
// both cells beyond its ends complete it to exactly five.
bool makes_straight_four(RenjuGrid& g, Point p, int d, int k) {
  const Point q = line_point(p, d, k);
  g.set(q, kColor1);
  const Run run = run_through(g, p, d, 0);
  unsigned stones = 0;
  const bool straight = run.length() == kStraightFourRun && run.covers(k) &&
                        line_cell(g, p, d, run.low - 1) == kEmpty && line_cell(g, p, d, run.high + 1) == kEmpty &&
                        completes_five(g, p, d, run.low - 1, stones) && completes_five(g, p, d, run.high + 1, stones);
  g.set(q, kEmpty);
  return straight;
}

LineReport analyse_line(RenjuGrid& g, Point p, int d) {
  LineReport report;
  report.run = run_through(g, p, d, 0).length();
  std::set<unsigned> fours;
  for (int k = -kReach; k <= kReach; ++k) {
    if (k == 0 || line_cell(g, p, d, k) != kEmpty) continue;
    unsigned stones = 0;
    if (completes_five(g, p, d, k, stones)) {
      fours.insert(stones);
      report.four_points.push_back(line_point(p, d, k));
    }
    if (makes_straight_four(g, p, d, k)) report.straight_points.push_back(line_point(p, d, k));
  }
  report.fours = static_cast<int>(fours.size());
  return report;
}

bool is_allowed(ForbiddenKind kind) { return kind == ForbiddenKind::none || kind == ForbiddenKind::makes_five; }

ForbiddenKind classify(RenjuGrid& g, Point p);

// A three is real when one of its straight-four points is itself allowed for black, judged with
// the three's stones on the grid (the test recurses; each level adds a stone, so it ends).
bool real_three(RenjuGrid& g, const LineReport& line) {
  return std::any_of(line.straight_points.begin(), line.straight_points.end(),
                     [&](Point q) { return is_allowed(classify(g, q)); });
}

// The kind of the black stone already on p. A five comes first: it wins whatever else it makes.
ForbiddenKind classify_placed(RenjuGrid& g, Point p) {
  LineReport lines[kDirectionCount];
  for (int d = 0; d < kDirectionCount; ++d) lines[d] = analyse_line(g, p, d);
  bool overline = false;
  int fours = 0, three_lines = 0;
  for (const LineReport& line : lines) {
    if (line.run == kFive) return ForbiddenKind::makes_five;
    overline |= line.run > kFive;
    fours += line.fours;
    three_lines += line.straight_points.empty() ? 0 : 1;
  }
  if (overline) return ForbiddenKind::overline;
  if (fours >= 2) return ForbiddenKind::double_four;
  // One line never holds two threes through one stone (their stones would make a four or an
  // overline there), so counting lines counts threes. The recursion runs only when two could count.
  if (three_lines < 2) return ForbiddenKind::none;
  int real = 0;
  for (const LineReport& line : lines) real += real_three(g, line) ? 1 : 0;
  return real >= 2 ? ForbiddenKind::double_three : ForbiddenKind::none;
}

ForbiddenKind classify(RenjuGrid& g, Point p) {
  g.set(p, kColor1);
  const ForbiddenKind kind = classify_placed(g, p);
  g.set(p, kEmpty);
  return kind;
}

std::string kind_note(ForbiddenKind kind) {
  return kind == ForbiddenKind::none ? "allowed" : forbidden_kind_name(kind);
}

std::string explain_line(RenjuGrid& g, const LineReport& line) {
  std::string text;
  auto part = [&](const std::string& s) {
    if (!text.empty()) text += "; ";
    text += s;
  };
  if (line.run == kFive) part("five");
  if (line.run > kFive) part("overline (" + std::to_string(line.run) + " in a row)");
  if (line.fours > 0) {
    std::string s = line.fours == 1 ? "four, completed at" : std::to_string(line.fours) + " fours, completed at";
    for (Point c : line.four_points) s.append(" ").append(point_text(c));
    part(s);
  }
  if (!line.straight_points.empty()) {
    std::string points;
    for (Point q : line.straight_points)
      points.append(" ").append(point_text(q)).append(" (").append(kind_note(classify(g, q))).append(")");
    part(real_three(g, line) ? "real three, straight four at" + points
                             : "no real three, its straight-four points are forbidden:" + points);
  }
  return text.empty() ? "nothing" : text;
}

}  // namespace

RenjuGrid::RenjuGrid(int grid_height, int grid_width)
    : height(std::clamp(grid_height, 1, kMaxBoardSize)), width(std::clamp(grid_width, 1, kMaxBoardSize)) {}

void RenjuGrid::set(Point p, Color c) {
  if (on_grid(p)) cells[point_y(p)][point_x(p)] = c;
}

int run_length(const RenjuGrid& grid, Point p, int d) {
  const Color c = grid.at(p);
  if (c != kColor1 && c != kColor2) return 0;
  return run_through(grid, p, d, 0).length();
}

bool exact_five(const RenjuGrid& grid, Point p) {
  for (int d = 0; d < kDirectionCount; ++d)
    if (run_length(grid, p, d) == kFive) return true;
  return false;
}

bool five_or_more(const RenjuGrid& grid, Point p) {
  for (int d = 0; d < kDirectionCount; ++d)
    if (run_length(grid, p, d) >= kFive) return true;
  return false;
}

bool renju_wins(const RenjuGrid& grid, Point p) {
  return grid.at(p) == kColor1 ? exact_five(grid, p) : five_or_more(grid, p);
}

bool standard_wins(const RenjuGrid& grid, Point p) { return exact_five(grid, p); }

ForbiddenKind forbidden_kind(const RenjuGrid& grid, Point p) {
  if (grid.at(p) != kEmpty) return ForbiddenKind::none;
  RenjuGrid g = grid;
  return classify(g, p);
}

std::vector<ForbiddenPoint> forbidden_points(const RenjuGrid& grid) {
  std::vector<ForbiddenPoint> points;
  RenjuGrid g = grid;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const Point p = make_point(x, y);
      if (g.at(p) != kEmpty) continue;
      const ForbiddenKind kind = classify(g, p);
      if (!is_allowed(kind)) points.push_back({p, kind});
    }
  return points;
}

std::string explain_point(const RenjuGrid& grid, Point p) {
  if (!grid.on_grid(p)) return point_text(p) + ": off the grid\n";
  if (grid.at(p) != kEmpty) return point_text(p) + ": taken\n";
  RenjuGrid g = grid;
  std::string text = point_text(p) + ": " + forbidden_kind_name(classify(g, p)) + "\n";
  g.set(p, kColor1);
  for (int d = 0; d < kDirectionCount; ++d)
    text += std::string(kDirectionName[d]) + ": " + explain_line(g, analyse_line(g, p, d)) + "\n";
  return text;
}

const char* forbidden_kind_name(ForbiddenKind kind) {
  switch (kind) {
    case ForbiddenKind::none: return "none";
    case ForbiddenKind::makes_five: return "five";
    case ForbiddenKind::overline: return "overline";
    case ForbiddenKind::double_four: return "double four";
    case ForbiddenKind::double_three: return "double three";
  }
  return "none";
}

std::string point_text(Point p) { return std::to_string(point_y(p)) + "," + std::to_string(point_x(p)); }

}  // namespace korvel
