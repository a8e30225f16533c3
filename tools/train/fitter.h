#pragma once

// Fitting a learned evaluation's weights to game results. The model is linear in the features:
//
//   raw = sum of w[f] * count_f over the sparse features + w_dense * dense
//   value = raw * 4 / 32                         (as the engine scales its evaluation)
//   p = sigmoid(value / K)                       the side to move's chance to win
//
// and the fit minimises the cross-entropy of p against the target
//
//   t = lambda * r + (1 - lambda) * sigmoid(score / K),   r = 1 won, 0.5 draw, 0 lost
//
// (lambda = 1 where the search proved the game, |score| >= kProvenScore), plus an L2 pull of
// every weight toward its starting value. The pull, not a prior of zero, is what keeps features
// that the data seldom shows at their hand-set values and keeps the evaluation's scale.
//
// Every sum runs over fixed blocks of positions in a fixed order, whatever the thread count, so
// that the same data and options give the same weights to the last bit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "training_data.h"

namespace korvel::train {

// Weight slots: one per sparse feature index, then the dense weight.
inline constexpr int kDenseSlot = kFeatureIndexLimit;
inline constexpr int kWeightSlots = kFeatureIndexLimit + 1;
inline constexpr double kValuePerRaw = 4.0 / 32.0;
inline constexpr int kProvenScore = 20000;

// The starting point of a fit, read from a text file of lines `index weight` or
// `index weight frozen`, index a feature index or the word `dense`, `#` starting a comment.
// Features the file does not list start at 0; frozen ones keep their weight through the fit.
struct StartingWeights {
  std::vector<double> weight = std::vector<double>(kWeightSlots, 0.0);
  std::vector<std::uint8_t> listed = std::vector<std::uint8_t>(kWeightSlots, 0);
  std::vector<std::uint8_t> frozen = std::vector<std::uint8_t>(kWeightSlots, 0);
};
// On an error (a missing file, a bad line) `start` is left as it was.
std::optional<std::string> read_starting_weights(const std::string& path, StartingWeights& start);
// Freezes the slots a file lists, one index (or `dense`) a line, `#` comments.
std::optional<std::string> read_frozen_list(const std::string& path, StartingWeights& start);

// Positions in memory, packed: the (index, count) pairs of all positions in one array, each
// position's share found by its offset; 4 bytes a feature and 16 a position
// (28 during a fit, with the target and the position's place in its list).
class PositionSet {
 public:
  struct Entry {
    std::uint16_t index;
    std::int16_t count;
  };

  void reserve(std::size_t positions, std::size_t entries);
  void add(const TrainingRecord& record, bool held_out);

  std::size_t size() const { return dense_.size(); }
  const Entry* entries_begin(std::size_t i) const { return entries_.data() + begin_[i]; }
  const Entry* entries_end(std::size_t i) const { return entries_.data() + begin_[i + 1]; }
  std::int32_t dense(std::size_t i) const { return dense_[i]; }
  std::int8_t result(std::size_t i) const { return result_[i]; }
  std::int16_t score(std::size_t i) const { return score_[i]; }
  bool held_out(std::size_t i) const { return held_out_[i] != 0; }
  bool has_feature(int index) const { return present_[index] != 0; }

 private:
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> begin_{0};
  std::vector<std::int32_t> dense_;
  std::vector<std::int8_t> result_;
  std::vector<std::int16_t> score_;
  std::vector<std::uint8_t> held_out_;
  std::vector<std::uint8_t> present_ = std::vector<std::uint8_t>(kFeatureIndexLimit, 0);
};

// Whether a game belongs to the held-out set: a fixed hash of its id, so that the split needs no
// random generator and a game's positions stay on one side.
bool is_held_out(std::uint32_t game, int percent);

struct LoadOptions {
  int holdout_percent = 10;
  int min_ply = 0;                         // positions with fewer stones are skipped
  int max_score = 32767;                   // positions the search scored beyond +-this are skipped
  std::uint64_t max_records = UINT64_MAX;  // positions kept at most, the first ones
};
struct LoadSummary {
  std::uint64_t train_positions = 0, held_out_positions = 0, skipped = 0;
  std::uint64_t train_games = 0, held_out_games = 0;
};
std::optional<std::string> load_positions(const std::vector<std::string>& paths, const LoadOptions& options,
                                          PositionSet& positions, LoadSummary& summary);

// The K under which the starting weights best predict the results alone (lambda = 1): the score
// part of the target moves with K too, so counting it would reward a K that flattens both sides.
// An error when the training positions cannot decide it (none, or every value 0).
std::optional<std::string> find_k(const PositionSet& positions, const StartingWeights& start, double& k);

struct FitOptions {
  double k = 400;
  double lambda = 0.5;
  int iterations = 300;
  // Adam's step: how far one iteration may move a feature's usual contribution to raw (its
  // weight times its mean count where it appears), so that the dense weight, whose values run
  // to thousands, moves in proportion with the counted features.
  double rate = 1.0;
  // The pull adds l2 * sum of (u - u_start)^2 to the mean loss, u a weight's usual contribution
  // to value / K: a feature seen in fewer than about 10 * l2 of the positions stays near its
  // start, one seen more often goes where the data sends it.
  double l2 = 1e-4;
  int report_every = 10;  // 0: the last iteration only
  int threads = 1;
};

// Mean cross-entropy of the training and held-out positions; NaN where the set is empty.
struct FitProgress {
  int iteration = 0;
  double train_loss = 0;
  double held_out_loss = 0;
};

struct FitResult {
  std::vector<double> weight;  // kWeightSlots, real numbers
  FitProgress initial;
  // The iteration with the lowest held-out loss (the last one when nothing is held out).
  FitProgress best;
};

// Full-batch Adam on the training positions for options.iterations steps, keeping the weights of
// the lowest held-out loss. `report` hears every report_every-th iteration (iteration 0 is
// the starting point) and the last. Without training positions the weights stay as they start.
FitResult fit(const PositionSet& positions, const StartingWeights& start, const FitOptions& options,
              const std::function<void(const FitProgress&)>& report = {});

// The weights as the engine stores them: rounded, the sparse ones clamped to int16 and the
// dense one to int32.
std::int64_t stored_weight(int slot, double weight);

// Writes `dense weight` and `index weight` (with ` frozen` kept) for every slot the starting file
// listed or the data holds, after the header lines given (each written as a `#` comment). The
// file reads back as the starting point of the next fit.
std::optional<std::string> write_fitted_weights(const std::string& path, const std::vector<std::string>& header,
                                                const StartingWeights& start, const PositionSet& positions,
                                                const FitResult& result);

}  // namespace korvel::train
