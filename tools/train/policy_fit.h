#pragma once

// The move-ordering fit: a softmax over the squares near the stones, each square scored by the
// mover's table weight for its own combination there plus the opponent's table weight for the
// combination the move takes from it, fitted to the search's choices by gradient descent on the
// log loss, with L2 regularisation and games held out. Deterministic: one thread, fixed order.

#include <string>
#include <vector>

#include "board/learned_evaluation.h"
#include "policy_data.h"

namespace korvel::train {

struct PolicyFitOptions {
  int iterations = 200;
  double rate = 0.05;
  double l2 = 1e-4;
  int holdout_percent = 10;
  int report = 20;
};

struct PolicyWeights {
  // Logit units; index [set][combo].
  std::vector<double> order = std::vector<double>(kLearnedSetCount * kComboCount, 0.0);
  std::vector<double> block = std::vector<double>(kLearnedSetCount * kComboCount, 0.0);
};

struct PolicyFitResult {
  PolicyWeights weights;
  double initial_holdout_loss = 0;
  double train_loss = 0;
  double holdout_loss = 0;
  double holdout_top1 = 0;  // how often the chosen square scores highest
};

double policy_loss(const std::vector<PolicySample>& samples, const PolicyWeights& w, bool holdout, int percent,
                   double* top1 = nullptr);

PolicyFitResult fit_policy(const std::vector<PolicySample>& samples, const PolicyFitOptions& options,
                           void (*progress)(int iteration, double train, double holdout) = nullptr);

}  // namespace korvel::train
