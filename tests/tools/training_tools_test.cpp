// The training tools around the fit: weights files read back into the same tables, the
// move-ordering fit learns a choice it is shown and is the same on every run, and self-play is
// reproducible from its seed; the tuner's games start from the classic weights and repeat.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "board/class_table.h"
#include "board/pattern_table.h"
#include "frame/command_line.h"
#include "frame/startup.h"
#include "learned_features.h"
#include "policy_data.h"
#include "policy_fit.h"
#include "self_play.h"
#include "tune_match.h"
#include "weights_file.h"

namespace korvel::train {
namespace {

std::string scratch_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("korvel_training_tools_" + name)).string();
}

class TrainingTools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initialize_engine(StartupOptions{}); }
};

TEST_F(TrainingTools, WeightsFilesReadBackIntoTheSameTables) {
  TableSets written = classic_table_sets();
  std::mt19937 rng(3);
  for (int combo = 1; combo < kComboCount; ++combo) {
    written.sets[2].combo[combo].mover = static_cast<std::int16_t>(rng() % 4000) - 2000;
    written.sets[3].combo[combo].waiter = static_cast<std::int16_t>(rng() % 4000) - 2000;
  }
  written.sets[2].dense_sixteenths = written.sets[3].dense_sixteenths = 11;
  const std::string path = scratch_path("weights.txt");
  ASSERT_FALSE(write_weights(path, written, 2, 3));
  {
    std::ofstream more(path, std::ios::app);
    more << "order 2 17 40\nblock 3 18 -7  # ordering lines beside the evaluation's\n";
  }
  written.sets[2].combo[17].order = 40;
  written.sets[3].combo[18].block = -7;
  TableSets read = classic_table_sets();
  ASSERT_FALSE(read_weights(path, read));
  for (int s = 0; s < kLearnedSetCount; ++s) {
    EXPECT_EQ(read.sets[s].dense_sixteenths, written.sets[s].dense_sixteenths) << s;
    for (int combo = 0; combo < kComboCount; ++combo) {
      const ComboWeights& a = read.sets[s].combo[combo];
      const ComboWeights& b = written.sets[s].combo[combo];
      ASSERT_TRUE(a.mover == b.mover && a.waiter == b.waiter && a.order == b.order && a.block == b.block)
          << "set " << s << " combination " << combo;
    }
  }
  // A damaged line changes nothing and names the line.
  std::ofstream(path) << "2381 5\nfour 3\n";
  TableSets untouched = classic_table_sets();
  const auto error = read_weights(path, untouched);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find(":2:"), std::string::npos) << *error;
  EXPECT_EQ(untouched.sets[0].combo[1].waiter, classic_table_sets().sets[0].combo[1].waiter);
  std::filesystem::remove(path);
}

// Squares whose own combination is 5 are always the choice: the fit learns to rank them first,
// on the held-out games too, and two runs agree to the last bit.
TEST_F(TrainingTools, PolicyFitLearnsTheChoiceAndIsDeterministic) {
  std::mt19937 rng(11);
  std::vector<PolicySample> samples;
  for (std::uint32_t game = 0; game < 300; ++game) {
    PolicySample s;
    s.game = game;
    const int n = 6 + static_cast<int>(rng() % 10);
    s.chosen = static_cast<std::uint16_t>(rng() % n);
    for (int i = 0; i < n; ++i) {
      s.own.push_back(static_cast<std::uint16_t>(i == s.chosen ? 5 : 6 + rng() % 20));
      s.opponent.push_back(static_cast<std::uint16_t>(rng() % 30));
    }
    samples.push_back(s);
  }
  PolicyFitOptions options;
  options.iterations = 60;
  options.holdout_percent = 20;
  const PolicyFitResult a = fit_policy(samples, options);
  const PolicyFitResult b = fit_policy(samples, options);
  EXPECT_LT(a.holdout_loss, a.initial_holdout_loss / 2);
  EXPECT_GT(a.holdout_top1, 0.9);
  EXPECT_EQ(a.weights.order, b.weights.order);
  EXPECT_EQ(a.weights.block, b.weights.block);
}

// The same seed plays the same games, and every sample's features name the mover's and the
// waiter's tables of the rule.
TEST_F(TrainingTools, SelfPlayIsReproducibleFromItsSeed) {
  SelfPlayOptions options;
  options.rule = Rule::renju;
  options.nodes = 2000;
  options.seed = 4;
  const GameRecord first = play_game(options, 7);
  const GameRecord again = play_game(options, 7);
  EXPECT_EQ(first.moves, again.moves);
  ASSERT_EQ(first.samples.size(), again.samples.size());
  ASSERT_FALSE(first.moves.empty());
  for (const Sample& s : first.samples)
    for (const auto& [index, count] : s.features.counts) {
      const FeatureName f = feature_name(index);
      EXPECT_TRUE(f.set == LearnedSet::renju_black || f.set == LearnedSet::renju_white) << index;
      EXPECT_GT(count, 0);
    }
}

// Sampling the searched positions plays the same game; the samples are the positions the moves
// were chosen in (the first is the opening's end), where the default takes the ends of the
// principal variations, further on.
TEST_F(TrainingTools, RootSamplesAreTheSearchedPositions) {
  SelfPlayOptions options;
  options.nodes = 2000;
  options.seed = 5;
  const GameRecord leaf = play_game(options, 3);
  options.sample_root = true;
  const GameRecord root = play_game(options, 3);
  EXPECT_EQ(root.moves, leaf.moves);
  ASSERT_FALSE(root.samples.empty());
  EXPECT_EQ(root.samples.front().ply, root.opening_stones);
  EXPECT_GT(leaf.samples.front().ply, leaf.opening_stones);
  for (std::size_t i = 1; i < root.samples.size(); ++i) EXPECT_GT(root.samples[i].ply, root.samples[i - 1].ply);
  EXPECT_LT(root.samples.back().ply, root.moves.size());
}

// The tuner's weighting of the classic weights is the classic evaluation, set by set (renju's
// black by its own classes), and a pair played twice gives the same points.
TEST_F(TrainingTools, TuningStartsFromTheClassicWeightsAndRepeats) {
  const TableSets compiled = compiled_table_sets();
  const TableSets tuned = tables_from_class_weights(classic_class_weights());
  const TableSets classic = classic_table_sets();
  for (int s = 0; s < kLearnedSetCount; ++s) {
    EXPECT_EQ(tuned.sets[s].dense_sixteenths, classic.sets[s].dense_sixteenths);
    for (int combo = 0; combo < kComboCount; ++combo) {
      EXPECT_EQ(tuned.sets[s].combo[combo].mover, classic.sets[s].combo[combo].mover) << s << " " << combo;
      EXPECT_EQ(tuned.sets[s].combo[combo].waiter, classic.sets[s].combo[combo].waiter) << s << " " << combo;
    }
  }
  ClassWeights weak = classic_class_weights();
  weak.mover.fill(100);
  TuneOptions options;
  options.nodes = 2000;
  const std::vector<Point> opening = {make_point(7, 7), make_point(8, 7), make_point(7, 9)};
  const TableSets other = tables_from_class_weights(weak);
  const int points = play_pair(options, tuned, other, opening);
  EXPECT_EQ(play_pair(options, tuned, other, opening), points);
  install(compiled);  // the games leave their tables installed
}

}  // namespace
}  // namespace korvel::train
