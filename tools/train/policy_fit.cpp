/*
 * Fits two weight tables, order and block, so that a softmax over a position's candidates favours
 * the square the search chose. Each iteration sums the gradient over the whole training part and
 * then takes one Adam step on both tables. The held-out games take no part in the gradient; their
 * loss decides which weights are returned. policy_loss and the fit share sample_softmax, so what
 * is reported is the same quantity that is minimised.
 */
#include "policy_fit.h"

#include <algorithm>
#include <cmath>

#include "fitter.h"

namespace korvel::train {

namespace {

// Sets lie one after another: combination 5 of set 1 is at kComboCount + 5.
std::size_t slot(int set, int combo) { return static_cast<std::size_t>(set) * kComboCount + static_cast<std::size_t>(combo); }

// Softmax of one sample's candidate scores into `p`; returns the log loss of the chosen square.
double sample_softmax(const PolicySample& s, const PolicyWeights& w, std::vector<double>& p, bool* top1) {
  const std::size_t n = s.own.size();
  p.resize(n);
  double best = -1e300;
  for (std::size_t i = 0; i < n; ++i) {
    p[i] = w.order[slot(s.mover_set, s.own[i])] + w.block[slot(s.opponent_set, s.opponent[i])];
    best = std::max(best, p[i]);
  }
  if (top1 != nullptr) {
    *top1 = true;
    // Only a strictly higher rival spoils the hit, so a tie for the best score still counts, as
    // with all-zero weights.
    for (std::size_t i = 0; i < n; ++i)
      if (i != s.chosen && p[i] > p[s.chosen]) *top1 = false;
  }
  const double chosen = p[s.chosen];
  double sum = 0;
  // Subtracting the best score makes the largest exponent 0, so exp cannot overflow and the sum is
  // at least 1.
  for (std::size_t i = 0; i < n; ++i) sum += (p[i] = std::exp(p[i] - best));
  for (std::size_t i = 0; i < n; ++i) p[i] /= sum;
  // Worked from the raw score saved above, not from p, so the loss stays finite when the chosen
  // probability underflows to 0. Two equal candidates give log 2, about 0.693.
  return -(chosen - best - std::log(sum));
}

}  // namespace

double policy_loss(const std::vector<PolicySample>& samples, const PolicyWeights& w, bool holdout, int percent,
                   double* top1) {
  std::vector<double> p;
  double loss = 0;
  long long count = 0, hits = 0;
  for (const PolicySample& s : samples) {
    if (is_held_out(s.game, percent) != holdout || s.own.empty()) continue;
    bool hit = false;
    loss += sample_softmax(s, w, p, &hit);
    hits += hit;
    ++count;
  }
  if (top1 != nullptr) *top1 = count != 0 ? static_cast<double>(hits) / static_cast<double>(count) : 0;
  return count != 0 ? loss / static_cast<double>(count) : 0;
}

PolicyFitResult fit_policy(const std::vector<PolicySample>& samples, const PolicyFitOptions& options,
                           void (*progress)(int, double, double)) {
  PolicyFitResult result;
  PolicyWeights w;
  const std::size_t size = w.order.size();
  std::vector<double> grad_order(size), grad_block(size);
  // Adam's moment estimates, for both weight kinds side by side.
  std::vector<double> m(2 * size, 0.0), v(2 * size, 0.0);
  constexpr double kBeta1 = 0.9, kBeta2 = 0.999, kEpsilon = 1e-8;
  long long train_count = 0;
  // With no training samples the loop below does not run, which also keeps the gradient's division
  // from being by zero.
  for (const PolicySample& s : samples) train_count += !is_held_out(s.game, options.holdout_percent) && !s.own.empty();
  result.initial_holdout_loss = policy_loss(samples, w, true, options.holdout_percent);
  double best_holdout = result.initial_holdout_loss;
  result.weights = w;
  std::vector<double> p;
  for (int it = 1; it <= options.iterations && train_count > 0; ++it) {
    std::fill(grad_order.begin(), grad_order.end(), 0.0);
    std::fill(grad_block.begin(), grad_block.end(), 0.0);
    for (const PolicySample& s : samples) {
      if (is_held_out(s.game, options.holdout_percent) || s.own.empty()) continue;
      sample_softmax(s, w, p, nullptr);
      for (std::size_t i = 0; i < s.own.size(); ++i) {
        // The derivative of the log loss by this square's score. A chosen square at probability
        // 0.25 gives -0.75, so descent raises its weights; a rival at 0.25 gives 0.25 and is
        // lowered.
        const double g = p[i] - (i == s.chosen ? 1.0 : 0.0);
        grad_order[slot(s.mover_set, s.own[i])] += g;
        grad_block[slot(s.opponent_set, s.opponent[i])] += g;
      }
    }
    for (std::size_t k = 0; k < 2 * size; ++k) {
      double& weight = k < size ? w.order[k] : w.block[k - size];
      const double g = (k < size ? grad_order[k] : grad_block[k - size]) / static_cast<double>(train_count) +
                       2 * options.l2 * weight;
      m[k] = kBeta1 * m[k] + (1 - kBeta1) * g;
      v[k] = kBeta2 * v[k] + (1 - kBeta2) * g * g;
      // Undoes the pull of the zero start: at iteration 1, m is 0.1 g and is divided by 0.1, so
      // the first step is about the full rate whatever the gradient's size.
      const double m_hat = m[k] / (1 - std::pow(kBeta1, it));
      const double v_hat = v[k] / (1 - std::pow(kBeta2, it));
      weight -= options.rate * m_hat / (std::sqrt(v_hat) + kEpsilon);
    }
    if (it % options.report == 0 || it == options.iterations) {
      const double train = policy_loss(samples, w, false, options.holdout_percent);
      const double holdout = policy_loss(samples, w, true, options.holdout_percent);
      if (progress != nullptr) progress(it, train, holdout);
      if (holdout < best_holdout) {  // early stopping: the best held-out iteration is kept
        best_holdout = holdout;
        result.weights = w;
      }
    }
  }
  result.train_loss = policy_loss(samples, result.weights, false, options.holdout_percent);
  result.holdout_loss = policy_loss(samples, result.weights, true, options.holdout_percent, &result.holdout_top1);
  return result;
}

}  // namespace korvel::train
