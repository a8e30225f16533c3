// The static evaluation: the incremental term kept by every make, plus a threat term from the
// class counts weighed by who is to move.
#include <algorithm>
#include <cstdint>

#include "board/board.h"
#include "board/class_table.h"
#include "board/learned_evaluation.h"
#include "board/threat_weights.h"

namespace korvel {

namespace {

// The raw sum is scaled by 4/32.
constexpr int kScaleNumerator = 4;
constexpr int kScaleDenominator = 32;

// The weight arrays start at kFirstWeightedClass, hence the shifted index; counts of classes
// outside the weighted range add nothing.
int threat_term(const std::uint16_t* count, const int* weight) {
  int sum = 0;
  for (int cls = kFirstWeightedClass; cls <= kLastWeightedClass; ++cls) sum += count[cls] * weight[cls - kFirstWeightedClass];
  return sum;
}

}  // namespace

int ray_count(int height, int width, int x, int y) {
  constexpr int kRays[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  constexpr int kReach = 4;
  auto inside = [&](int u, int v) { return u >= 0 && u < width && v >= 0 && v < height; };
  int count = 0;
  // A ray counts only if the cell four steps ahead and the one a step behind are both on the
  // board. On 15 x 15 the corner gets 0, cell (1, 1) gets 3 and the centre 8.
  for (const auto& r : kRays)
    if (inside(x + kReach * r[0], y + kReach * r[1]) && inside(x - r[0], y - r[1])) ++count;
  return count;
}

// Fills values with each cell's smoothed ray count minus the board mean, and returns that mean.
// The array must hold kSquareSlots entries; slots off the board stay 0.
std::int32_t compute_position_values(int height, int width, std::int32_t* values) {
  std::fill(values, values + kSquareSlots, 0);
  if (height <= 0 || width <= 0) return 0;
  constexpr int kNeighbourhood = 3;  // smoothing over the 7 x 7 square around
  constexpr int kSmoothingWeight = 4;
  int rays[kMaxBoardSize][kMaxBoardSize] = {};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rays[y][x] = ray_count(height, width, x, y);
  std::int64_t total = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int sum = 0;
      // The window is cut at the edges without rescaling, so border cells sum fewer neighbours and
      // come out lower.
      for (int v = std::max(0, y - kNeighbourhood); v <= std::min(height - 1, y + kNeighbourhood); ++v)
        for (int u = std::max(0, x - kNeighbourhood); u <= std::min(width - 1, x + kNeighbourhood); ++u)
          sum += rays[v][u];
      values[make_point(x, y)] = kSmoothingWeight * sum;
      total += kSmoothingWeight * sum;
    }
  }
  // The division drops the remainder, so the centred values may sum to slightly more than zero.
  const auto mean = static_cast<std::int32_t>(total / (height * width));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) values[make_point(x, y)] -= mean;
  return mean;
}

Value Board::evaluate() const {
  const BoardState& st = *current_;
  const bool first_to_move = side_to_move_ != 0;
  const int offset = link_ != nullptr ? *link_ : 0;
  if (learned1_ != nullptr) {
    // The same scale as the classic score, so that margins and reductions keep their meaning.
    const int mover = first_to_move ? 0 : 1;
    // st.eval and the offset are from colour 1's view, so the difference is turned round when the
    // second colour moves.
    const int incremental = first_to_move ? st.eval - offset : offset - st.eval;
    const LearnedTables& own = first_to_move ? *learned1_ : *learned2_;
    // The waiter sum is added because classic waiter weights are already stored negated. The dense
    // product is divided after multiplying: 12 sixteenths of -30 give -22.
    const int total = st.mover_sum[mover] + st.waiter_sum[1 - mover] + own.dense_sixteenths * incremental / kDenseScale;
    return total * kScaleNumerator / kScaleDenominator;
  }
  const int total = threat_term(st.class_count1, first_to_move ? kMoverWeight : kWaiterWeight) -
                    threat_term(st.class_count2, first_to_move ? kWaiterWeight : kMoverWeight) + st.eval - offset;
  // Division truncates towards zero, so negating afterwards stays symmetric: 100 gives 12 and -100
  // gives -12.
  const Value score = total * kScaleNumerator / kScaleDenominator;
  return first_to_move ? score : -score;
}

// A nonzero win check replaces the static score entirely.
Value Board::evaluate_with_wins() {
  const int r = win_check();
  return r != 0 ? value_from_win_check(r) : evaluate();
}

}  // namespace korvel
