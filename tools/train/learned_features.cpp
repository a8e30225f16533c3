#include "learned_features.h"

#include <array>
#include <cmath>

namespace korvel::train {

PositionFeatures position_features(const Board& board) {
  const Color mover = board.color_to_move();
  const Color waiter = other_color(mover);
  const Color black = board.forbidden_color() != 0 ? board.forbidden_color() : kColor1;
  const LearnedSet mover_set = learned_set_of(board.rule(), mover, black);
  const LearnedSet waiter_set = learned_set_of(board.rule(), waiter, black);
  std::array<std::int16_t, kFeatureCount> counts{};
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) {
      const Point p = make_point(x, y);
      if (board.stone(p) != 0) continue;
      for (Color c : {mover, waiter}) {
        int codes[kDirectionCount];
        for (int d = 0; d < kDirectionCount; ++d) codes[d] = c == kColor1 ? board.entry(p, d).code1 : board.entry(p, d).code2;
        const int combo = combo_of(codes[0], codes[1], codes[2], codes[3]);
        const int index = c == mover ? feature_index(mover_set, Role::mover, combo)
                                     : feature_index(waiter_set, Role::waiter, combo);
        ++counts[index];
      }
    }
  PositionFeatures f;
  for (int i = 0; i < kFeatureCount; ++i)
    if (counts[i] != 0) f.counts.emplace_back(static_cast<std::uint16_t>(i), counts[i]);
  const std::int32_t incremental = mover == kColor1 ? board.state().eval : -board.state().eval;
  f.dense = static_cast<std::int32_t>(std::lround(incremental / static_cast<double>(kDenseScale)));
  return f;
}

}  // namespace korvel::train
