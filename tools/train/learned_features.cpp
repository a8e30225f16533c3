/*
 * Reduces a position to the nonzero feature counts and one dense term for the fit, walking the
 * board once so that each empty square adds one count for the side to move and one for its
 * opponent.
 */
#include "learned_features.h"

#include <array>
#include <cmath>

namespace korvel::train {

LearnedSet table_set_of(const Board& board, Color c) {
  const Color black = board.forbidden_color() != 0 ? board.forbidden_color() : kColor1;
  return learned_set_of(board.rule(), c, black);
}

PositionFeatures position_features(const Board& board) {
  const Color mover = board.color_to_move();
  const Color waiter = other_color(mover);
  const LearnedSet mover_set = table_set_of(board, mover);
  const LearnedSet waiter_set = table_set_of(board, waiter);
  std::array<std::int16_t, kFeatureCount> counts{};
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) {
      const Point p = make_point(x, y);
      if (board.stone(p) != 0) continue;
      const std::uint32_t word = board.combos_at(p);
      for (Color c : {mover, waiter}) {
        const int combo = Board::combo_of_colour(word, c);
        const int index = c == mover ? feature_index(mover_set, Role::mover, combo)
                                     : feature_index(waiter_set, Role::waiter, combo);
        ++counts[index];
      }
    }
  PositionFeatures f;
  // Scanning upward gives strictly increasing indexes, which record_fault demands when the counts
  // are later written as a training record.
  for (int i = 0; i < kFeatureCount; ++i)
    if (counts[i] != 0) f.counts.emplace_back(static_cast<std::uint16_t>(i), counts[i]);
  // The sign is turned to the mover's view: an eval of 40 becomes -40 when the mover is not colour
  // 1.
  const std::int32_t incremental = mover == kColor1 ? board.state().eval : -board.state().eval;
  f.dense = static_cast<std::int32_t>(std::lround(incremental / static_cast<double>(kDenseScale)));
  return f;
}

}  // namespace korvel::train
