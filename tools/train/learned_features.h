#pragma once

// What the fit sees of a position: for the side to move, how many squares show each pattern
// combination of its own (mover features) and of the opponent's (waiter features), each in the
// table set of that colour under the rule, and the classic incremental term. The feature index
// names the table entry a weight belongs to, so a fit's output maps straight back to tables.

#include <cstdint>
#include <utility>
#include <vector>

#include "board/board.h"

namespace korvel::train {

enum class Role : int { mover = 0, waiter = 1 };
inline constexpr int kFeatureCount = kLearnedSetCount * 2 * kComboCount;

constexpr int feature_index(LearnedSet set, Role role, int combo) {
  return (static_cast<int>(set) * 2 + static_cast<int>(role)) * kComboCount + combo;
}
struct FeatureName {
  LearnedSet set;
  Role role;
  int combo;
};
constexpr FeatureName feature_name(int index) {
  return {static_cast<LearnedSet>(index / (2 * kComboCount)), static_cast<Role>(index / kComboCount % 2),
          index % kComboCount};
}

// The combination of an occupied square; its weights stay 0 (every stone counts alike for both
// colours, which would only shift the score with the move number).
inline constexpr int kOccupiedCombo = 0;

struct PositionFeatures {
  std::vector<std::pair<std::uint16_t, std::int16_t>> counts;  // sorted by feature index
  // The classic incremental term (stone values and positions) for the side to move, in
  // sixteenths of the raw evaluation: its weight is the tables' dense_sixteenths.
  std::int32_t dense = 0;
};

// The table set a colour of `board` reads (black is colour 1 unless the board says otherwise).
LearnedSet table_set_of(const Board& board, Color c);

// The board's own incremental term must be absolute (a board played from the empty one, not a
// search copy, whose term starts at 0 at its root).
PositionFeatures position_features(const Board& board);

}  // namespace korvel::train
