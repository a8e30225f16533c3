#pragma once

// Games between two weightings of the learned evaluation's threat classes, at a fixed node budget:
// what korvel-tune plays to move the weights by their results (SPSA) rather than by how well they
// predict them. A weighting gives every combination the weight of its threat class, as the
// classic evaluation does, so tuning starts from the classic evaluation exactly.

#include <array>
#include <cstdint>
#include <vector>

#include "board/rule.h"
#include "board/types.h"
#include "weights_file.h"

namespace korvel::train {

inline constexpr int kWeightedClasses = 8;

struct ClassWeights {
  std::array<int, kWeightedClasses> mover{};
  std::array<int, kWeightedClasses> waiter{};
  int dense_sixteenths = 16;
};

// The classic evaluation's weights.
ClassWeights classic_class_weights();

// Every set's combinations weighed by their class; the move-ordering weights are the ones in force.
TableSets tables_from_class_weights(const ClassWeights& weights);

struct TuneOptions {
  int size = 15;
  Rule rule = Rule::freestyle;
  std::int64_t nodes = 50000;  // per move
};

// One opening played twice, `a` black first, then `b` black. Returns `a`'s points in half points
// (0 to 4). The opening's stones alternate from black. Each search starts from an empty hash
// table, so that a pair depends on its inputs alone.
int play_pair(const TuneOptions& options, const TableSets& a, const TableSets& b, const std::vector<Point>& opening);

}  // namespace korvel::train
