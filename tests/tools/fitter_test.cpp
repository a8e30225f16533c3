// The training data file and the fitter: what the generator writes reads back, damage is refused
// with a message, and the fit is deterministic, learns, and keeps frozen and unseen weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fitter.h"
#include "training_data.h"

namespace korvel::train {
namespace {

// Equal names give the same file, so a test that reuses a name overwrites its earlier contents,
// and two tests must not share one if they might run at once.
std::string scratch_path(const std::string& name) { return testing::TempDir() + "korvel_fitter_" + name; }

// The string is written by its length, in binary mode, so the zero bytes in a damaged training
// file reach the disk unchanged.
void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// size or content check.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes plain ints to keep the case tables short and narrows them without a check. A result of 2
// still fits its byte and reaches the writer as given, but a ply above 255 would wrap before any
// code under test saw it.
TrainingRecord record(std::uint32_t game, int result, int ply, int score, std::int32_t dense,
                      std::vector<std::pair<std::uint16_t, std::int16_t>> features) {
  TrainingRecord r;
  r.game = game;
  r.result = static_cast<std::int8_t>(result);
  r.ply = static_cast<std::uint8_t>(ply);
  r.score = static_cast<std::int16_t>(score);
  r.dense = dense;
  r.features = std::move(features);
  return r;
}

bool same(const TrainingRecord& a, const TrainingRecord& b) {
  return a.game == b.game && a.result == b.result && a.ply == b.ply && a.score == b.score && a.dense == b.dense &&
         a.features == b.features;
}

// The extremes of every field, and a record without features.
std::vector<TrainingRecord> edge_records() {
  // The records take 14 + 3 * 4 = 26, 14, and 14 + 2 * 4 = 22 bytes. The layout and damage tests
  // address bytes by these sizes, so a change here moves their offsets. 32767 is the largest index
  // the format takes.
  return {
      record(0, 1, 0, 0, 0, {{0, 1}, {5, 400}, {32767, -32768}}),
      record(0xffffffffU, -1, 255, -32768, INT32_MIN, {}),
      record(77, 0, 40, 32767, INT32_MAX, {{1, 32767}, {2, 0}}),
  };
}

std::vector<TrainingRecord> read_all(const std::string& path, std::string& error) {
  std::vector<TrainingRecord> records;
  TrainingReader reader(path);
  TrainingRecord r;
  while (reader.next(r)) records.push_back(r);
  // The loop ends the same way at a clean end of file and at damage. The message tells them apart:
  // it is empty after a clean end, and the records read before the damage are still returned.
  error = reader.error();
  return records;
}

TEST(TrainingData, ReadsBackWhatTheWriterWrote) {
  const std::string path = scratch_path("round_trip.kvtd");
  const std::vector<TrainingRecord> written = edge_records();
  TrainingWriter writer(path);
  ASSERT_TRUE(writer.ok()) << writer.error();
  for (const TrainingRecord& r : written) EXPECT_TRUE(writer.write(r));
  ASSERT_TRUE(writer.close()) << writer.error();

  // The layout is the file format, not whatever the writer happens to do.
  const std::string bytes = read_text(path);
  // An 8-byte header, then 14 fixed bytes per record and 4 per feature pair: 8 + 26 + 14 + 22 =
  // 70.
  ASSERT_EQ(bytes.size(), 8u + (14 + 3 * 4) + 14 + (14 + 2 * 4));
  // The explicit lengths here and below are needed because the literals hold zero bytes, at which
  // a conversion from a plain C string would stop.
  EXPECT_EQ(bytes.substr(0, 8), std::string("KVTD\x01\x00\x00\x00", 8));
  // The first record's fixed part: game 0 in four bytes, result 1 at offset 4, then zeros for ply,
  // score and dense, and the pair count 3 in the last two bytes, low byte first.
  EXPECT_EQ(bytes.substr(8, 14), std::string("\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00", 14));

  std::string error;
  const std::vector<TrainingRecord> read = read_all(path, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(same(read[i], written[i])) << "record " << i;
}

TEST(TrainingData, WriterRefusesRecordsTheReaderWouldRefuse) {
  const std::vector<TrainingRecord> bad = {
      record(1, 2, 0, 0, 0, {}),                    // result
      record(1, 0, 0, 0, 0, {{4, 1}, {3, 1}}),      // out of order
      record(1, 0, 0, 0, 0, {{4, 1}, {4, 1}}),      // repeated
      record(1, 0, 0, 0, 0, {{32768, 1}}),          // out of range
      record(1, 0, 0, 0, 0, std::vector<std::pair<std::uint16_t, std::int16_t>>(65536, {0, 0})),
  };
  // A valid record goes in first, so the test also shows that one refusal makes close() fail for a
  // file that already holds good data. The 65536 pairs are one more than a two-byte count can
  // express.
  for (const TrainingRecord& r : bad) {
    const std::string path = scratch_path("refused.kvtd");
    TrainingWriter writer(path);
    EXPECT_TRUE(writer.write(record(1, 0, 0, 0, 0, {{1, 1}})));
    EXPECT_FALSE(writer.write(r));
    EXPECT_FALSE(writer.close()) << "a refused record must not be lost silently";
    EXPECT_NE(writer.error().find("refused"), std::string::npos) << writer.error();
  }
  EXPECT_FALSE(TrainingWriter("/nonexistent-folder/x.kvtd").ok());
}

TEST(TrainingData, RefusesDamagedFilesWithAMessage) {
  const std::string good_path = scratch_path("good.kvtd");
  {
    TrainingWriter writer(good_path);
    for (const TrainingRecord& r : edge_records()) writer.write(r);
    ASSERT_TRUE(writer.close());
  }
  const std::string good = read_text(good_path);
  // The first record ends at byte 34 and the second, which has no pairs, at byte 48, where the
  // third begins. The expected messages quote these positions.
  const std::size_t first_end = 8 + 14 + 3 * 4, second_end = first_end + 14;
  // Works on a copy, so the damage of one case does not carry over into the next.
  const auto with_byte = [&](std::size_t at, char value) {
    std::string s = good;
    s[at] = value;
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t records_before;  // read before the damage shows
    const char* message;
  };
  // Offsets count from the 8-byte header. Byte 22 is the low byte of the first index: 0 becomes 9,
  // and the next index is 5. Byte 31 is the high byte of the third index: 0x7fff becomes 0x80ff,
  // past 32767. Byte 60 is the low byte of the third record's count: 2 becomes 255, which asks for
  // 1020 bytes of pairs where 8 remain.
  const std::vector<Case> cases = {
      {"empty file", "", 0, "no KVTD header"},
      {"header cut", "KVT", 0, "no KVTD header"},
      {"wrong magic", "KVTX" + good.substr(4), 0, "no KVTD header"},
      {"wrong version", with_byte(4, 2), 0, "version 2"},
      {"cut in a fixed part", good.substr(0, second_end + 5), 2, "record 3 at byte 48 is cut short"},
      {"cut in the pairs", good.substr(0, good.size() - 1), 2, "cut short"},
      {"cut after the count", good.substr(0, first_end - 12), 0, "record 1 at byte 8 is cut short"},
      {"result out of range", with_byte(8 + 4, 3), 0, "result 3"},
      {"indexes out of order", with_byte(8 + 14, 9), 0, "5 follows 9"},
      {"index out of range", with_byte(8 + 14 + 9, static_cast<char>(0x80)), 0, "out of range"},
      {"a huge count cut short", with_byte(second_end + 12, static_cast<char>(0xff)), 2, "cut short"},
  };
  for (const Case& c : cases) {
    const std::string path = scratch_path("damaged.kvtd");
    write_text(path, c.bytes);
    std::string error;
    const std::vector<TrainingRecord> read = read_all(path, error);
    // Damage does not take back what came before it: a cut in the third record still yields the
    // first two.
    EXPECT_EQ(read.size(), c.records_before) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
  std::string error;
  read_all(scratch_path("does-not-exist.kvtd"), error);
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(StartingWeights, ReadsIndexesDenseFrozenAndComments) {
  const std::string path = scratch_path("init.txt");
  // Mixes in what the parser has to skip: a comment line, a blank line, a trailing comment and
  // leading spaces.
  write_text(path, "# starting weights\n\n12 340\ndense 16   # the classic term\n  7 -2.5 frozen\n");
  StartingWeights start;
  ASSERT_EQ(read_starting_weights(path, start), std::nullopt);
  EXPECT_EQ(start.weight[12], 340);
  EXPECT_EQ(start.weight[kDenseSlot], 16);
  EXPECT_EQ(start.weight[7], -2.5);
  EXPECT_TRUE(start.frozen[7]);
  EXPECT_FALSE(start.frozen[12]);
  EXPECT_TRUE(start.listed[12] && start.listed[kDenseSlot] && !start.listed[13]);

  // Among these, 1e400 overflows a double, "3 2" repeats the index of the valid first line, and
  // the last one is written in full-width digits.
  const char* bad_lines[] = {"32768 1", "-1 1", "x 1", "12", "12 abc", "12 1e400", "12 nan", "12 1 cold",
                             "12 1 frozen more", "3 2", "１２ 1"};
  for (const char* line : bad_lines) {
    write_text(path, std::string("3 1\n") + line + "\n");
    // A fresh object for each line, because the check below relies on weight 3 still being 0: the
    // valid first line must not be applied when the second is refused.
    StartingWeights untouched;
    const auto error = read_starting_weights(path, untouched);
    ASSERT_TRUE(error.has_value()) << line;
    EXPECT_NE(error->find(":2: "), std::string::npos) << *error;
    EXPECT_EQ(untouched.weight[3], 0) << "a refused file changes nothing";
  }
  EXPECT_TRUE(read_starting_weights(scratch_path("missing.txt"), start).has_value());
}

// Games whose result features 7 and 8 foretell: 7 shows mostly in positions the side to move
// won, 8 in those it lost. Features 100..109 and the dense term are noise; feature 9 shows only
// in the first position of the first two training games, both won.
PositionSet foretelling_positions(int games, int holdout_percent) {
  std::mt19937 rng(12345);  // its sequence is fixed by the standard
  PositionSet positions;
  int rare_left = 2;
  for (int g = 0; g < games; ++g) {
    const auto game = static_cast<std::uint32_t>(g);
    const bool held_out = is_held_out(game, holdout_percent);
    for (int p = 0; p < 5; ++p) {
      // The order of the conditions matters: the decrement comes last, so the counter drops only
      // for a position that really becomes rare, and it stops at 0.
      const bool rare = p == 0 && !held_out && rare_left > 0 && rare_left--;
      // The cast comes before the subtraction because the generator's numbers are unsigned and 0 -
      // 1 would wrap. A rare position draws no number here, so changing which positions are rare
      // shifts the whole sequence after it.
      const int result = rare ? 1 : static_cast<int>(rng() % 3) - 1;
      const bool honest = rng() % 10 < 8;
      // The dishonest fifth draws again from three outcomes and hits the true one a third of the
      // time, so the shown outcome agrees with the result in about 0.8 + 0.2 / 3 = 87% of the
      // ordinary positions.
      const int shown = honest ? result : static_cast<int>(rng() % 3) - 1;
      std::vector<std::pair<std::uint16_t, std::int16_t>> features;
      // The features are pushed in ascending index order, 7 or 8, then 9, then 100 and up, which
      // is the order the record format demands. A shown draw adds neither 7 nor 8.
      if (shown == 1) features.push_back({7, 2});
      if (shown == -1) features.push_back({8, 2});
      if (rare) features.push_back({9, 1});
      // Elements of a braced list are evaluated left to right, so index and count take their
      // random numbers in a fixed order on every compiler.
      features.push_back({static_cast<std::uint16_t>(100 + rng() % 10), static_cast<std::int16_t>(1 + rng() % 3)});
      positions.add(record(game, result, 10 + p, 0, static_cast<std::int32_t>(rng() % 200) - 100, features),
                    held_out);
    }
  }
  return positions;
}

// A lambda of 1 makes the target the game result alone, so the score of 0 in the generated
// positions has no influence.
FitOptions quick_options() {
  FitOptions o;
  o.k = 200;
  o.lambda = 1;
  o.iterations = 60;
  o.rate = 20;
  o.l2 = 1e-4;
  return o;
}

// Must stay outside the indexes the generated positions use: 7, 8, 9 and 100 to 109.
constexpr int kUnseen = 500;

StartingWeights foretelling_start() {
  StartingWeights start;
  start.weight[kDenseSlot] = 1;
  start.weight[kUnseen] = 300;
  start.listed[kUnseen] = 1;
  return start;
}

TEST(Fit, LearnsTheForetellingFeaturesAndLowersTheHeldOutLoss) {
  const PositionSet positions = foretelling_positions(80, 20);
  const FitResult r = fit(positions, foretelling_start(), quick_options());
  EXPECT_GT(r.weight[7], 50);
  EXPECT_LT(r.weight[8], -50);
  EXPECT_LT(r.best.held_out_loss, r.initial.held_out_loss - 0.05);
  EXPECT_LT(r.best.train_loss, r.initial.train_loss - 0.05);
  // Exact equality is intended: no position gives this weight a gradient, and the pull is zero
  // while it sits at its start.
  EXPECT_EQ(r.weight[kUnseen], 300) << "the pull keeps a feature the data never shows at its start";
}

TEST(Fit, SameDataAndOptionsGiveTheSameWeightsWhateverTheThreads) {
  // Enough positions for several blocks, so that the threads really split the sums.
  const PositionSet positions = foretelling_positions(8000, 10);
  FitOptions options = quick_options();
  options.iterations = 15;
  const FitResult first = fit(positions, foretelling_start(), options);
  const FitResult again = fit(positions, foretelling_start(), options);
  // Floating-point sums depend on the order of addition, so the exact comparisons below hold only
  // if splitting and combining the sums does not depend on the thread count.
  options.threads = 3;
  const FitResult threaded = fit(positions, foretelling_start(), options);
  EXPECT_EQ(first.weight, again.weight);
  EXPECT_EQ(first.weight, threaded.weight);
  EXPECT_EQ(first.best.held_out_loss, threaded.best.held_out_loss);
  EXPECT_EQ(first.best.iteration, threaded.best.iteration);
}

TEST(Fit, FrozenWeightsStayAndThePullHoldsRareFeatures) {
  const PositionSet positions = foretelling_positions(80, 20);
  StartingWeights start = foretelling_start();
  start.weight[7] = 25;
  start.frozen[7] = 1;
  start.frozen[kDenseSlot] = 1;
  const FitResult frozen = fit(positions, start, quick_options());
  EXPECT_EQ(frozen.weight[7], 25);
  EXPECT_EQ(frozen.weight[kDenseSlot], 1);
  EXPECT_LT(frozen.weight[8], -50) << "the others still move";

  // Feature 9 shows in two won positions: free, it climbs; pulled hard, it stays near its start.
  start = foretelling_start();
  // Starting away from 0 tells a pull towards the starting weight from a pull towards 0, which
  // would show as a large negative move.
  start.weight[9] = 100;
  FitOptions options = quick_options();
  // Without the pull, two won positions are enough to drive the weight up; this run gives the
  // distance that the pulled one is measured against.
  options.l2 = 0;
  const double free_move = fit(positions, start, options).weight[9] - 100;
  options.l2 = 1;
  const double pulled_move = fit(positions, start, options).weight[9] - 100;
  EXPECT_GT(free_move, 20);
  EXPECT_LT(std::fabs(pulled_move), free_move / 4);
}

TEST(Fit, KeepsTheIterationWithTheLowestHeldOutLoss) {
  // A step far too large makes the loss jump about; the kept weights are the best seen.
  const PositionSet positions = foretelling_positions(80, 20);
  FitOptions options = quick_options();
  // Twenty times the rate of the quick options.
  options.rate = 400;
  options.iterations = 30;
  std::vector<FitProgress> seen;
  options.report_every = 1;
  const FitResult r = fit(positions, foretelling_start(), options, [&](const FitProgress& p) { seen.push_back(p); });
  // One report for the starting weights and one after each of the 30 iterations.
  ASSERT_EQ(seen.size(), 31u);
  double lowest = seen[0].held_out_loss;
  for (const FitProgress& p : seen) lowest = std::min(lowest, p.held_out_loss);
  EXPECT_EQ(r.best.held_out_loss, lowest);
  EXPECT_LT(r.best.held_out_loss, seen.back().held_out_loss) << "the case must show a later rise";
  // The kept weights are those of that iteration: fitting that many steps ends on them.
  options.iterations = r.best.iteration;
  EXPECT_EQ(fit(positions, foretelling_start(), options).weight, r.weight);
}

TEST(Fit, PredictsFromRawTimesFourThirtySecondsAgainstABlendedTarget) {
  // raw = 400 * 2 + 2 * 100 = 1000, value = 125, z = value / K = 0.625.
  constexpr double kZ = 0.625;
  StartingWeights start;
  start.weight[1] = 400;
  start.weight[kDenseSlot] = 2;
  const auto sigmoid = [](double x) { return 1 / (1 + std::exp(-x)); };
  struct Case {
    int result, score;
    double lambda, target;
  };
  // The target is lambda * result + (1 - lambda) * sigmoid(score / K), with the result counted as
  // 1, 0.5 or 0. First case: 0.5 * 1 + 0.5 * 0.5 = 0.75. From a score of 20000 in either direction
  // lambda is ignored: the last two cases have lambda 0, yet the result decides.
  const Case cases[] = {
      {1, 0, 0.5, 0.75},                           // the result half, the score's 0.5 half
      {0, 200, 0.25, 0.125 + 0.75 * sigmoid(1)},  // a draw counts 0.5
      {-1, 19999, 0, sigmoid(19999 / 200.0)},     // not proven: the score alone
      {-1, 20000, 0, 0},                          // proven: the result alone
      {1, -20000, 0, 1},
  };
  for (const Case& c : cases) {
    PositionSet positions;
    positions.add(record(1, c.result, 30, c.score, 100, {{1, 2}}), false);
    FitOptions options;
    options.k = 200;
    options.lambda = c.lambda;
    // With no steps taken, the initial loss is that of the starting weights on the single
    // position.
    options.iterations = 0;
    // Cross-entropy of the target t against sigmoid(z), simplified to log(1 + e^z) - t * z. For
    // the first case that is about 1.054 - 0.469 = 0.585.
    const double expected = std::log1p(std::exp(kZ)) - c.target * kZ;
    EXPECT_NEAR(fit(positions, start, options).initial.train_loss, expected, 1e-12)
        << c.result << " " << c.score << " " << c.lambda;
  }
}

TEST(Fit, FindsTheKThatTheResultsWereDrawnWith) {
  constexpr double kTrueK = 150;
  std::mt19937 rng(99);
  PositionSet positions;
  StartingWeights start;
  start.weight[1] = 100;
  start.weight[2] = -100;
  for (std::uint32_t i = 0; i < 40000; ++i) {
    const int count = 1 + static_cast<int>(rng() % 20);
    const bool first = rng() % 2 == 0;
    // Counts of 1 to 20 spread the values from 12.5 to 250 on either side of 0, so the results
    // carry information about the slope of the curve and not just about its sign.
    const double value = (first ? 100 : -100) * count * kValuePerRaw;
    // Dividing by 2^32 turns the draw into a number from 0 up to but not including 1. A value of
    // 250 then wins with probability sigmoid(250 / 150), about 0.84.
    const bool won = rng() / 4294967296.0 < 1 / (1 + std::exp(-value / kTrueK));
    positions.add(record(i, won ? 1 : -1, 20, 0, 0, {{static_cast<std::uint16_t>(first ? 1 : 2),
                                                      static_cast<std::int16_t>(count)}}),
                  false);
  }
  double k = 0;
  ASSERT_EQ(find_k(positions, start, k), std::nullopt);
  EXPECT_NEAR(k, kTrueK, kTrueK * 0.1);

  // With all weights 0 every prediction is 0.5 whatever K is, so the loss is flat and has no
  // minimum to find.
  EXPECT_TRUE(find_k(positions, StartingWeights{}, k).has_value()) << "every value 0 cannot decide K";
}

TEST(Fit, HeldOutGamesAreAFixedShareChosenByGame) {
  int held = 0;
  for (std::uint32_t game = 0; game < 20000; ++game) {
    held += is_held_out(game, 10);
    EXPECT_FALSE(is_held_out(game, 0));
  }
  EXPECT_NEAR(held, 2000, 200);

  // A game's positions all land on one side: no game is counted on both.
  const std::string data = scratch_path("split.kvtd");
  {
    TrainingWriter writer(data);
    // Dividing by 5 gives 40 games of five consecutive records, at plies 0 to 4.
    for (int i = 0; i < 200; ++i) writer.write(record(static_cast<std::uint32_t>(i / 5), 0, i % 5, 0, 1, {}));
    ASSERT_TRUE(writer.close());
  }
  PositionSet positions;
  LoadSummary summary;
  LoadOptions load;
  load.holdout_percent = 50;
  ASSERT_EQ(load_positions({data}, load, positions, summary), std::nullopt);
  // A game split between the sides would be counted twice and push this sum above 40; the next
  // check would then fail as well.
  EXPECT_EQ(summary.train_games + summary.held_out_games, 40u);
  EXPECT_EQ(summary.held_out_positions, 5 * summary.held_out_games);
  // Guards against a split that puts nearly everything on one side, which would satisfy the two
  // checks above.
  EXPECT_GT(summary.held_out_games, 10u);
  EXPECT_GT(summary.train_games, 10u);
}

TEST(Fit, LoadsFilesWithThePlyFilterAndTheRecordLimitAndWritesWhatReadsBack) {
  const std::string data = scratch_path("load.kvtd");
  {
    TrainingWriter writer(data);
    for (int i = 0; i < 10; ++i) writer.write(record(static_cast<std::uint32_t>(i), 1, i, 0, 3, {{40, 1}}));
    writer.write(record(10, -1, 30, 0, 3, {{41, 2}}));
    ASSERT_TRUE(writer.close());
  }
  PositionSet positions;
  LoadSummary summary;
  LoadOptions load;
  load.holdout_percent = 0;
  load.min_ply = 4;
  // Plies 0 to 3 are skipped, and plies 4 to 8 fill the limit, which counts kept records and not
  // skipped ones. Loading stops before the last record, the one with feature 41.
  load.max_records = 5;
  ASSERT_EQ(load_positions({data}, load, positions, summary), std::nullopt);
  EXPECT_EQ(positions.size(), 5u);
  EXPECT_EQ(summary.skipped, 4u);
  EXPECT_EQ(summary.train_games, 5u);
  EXPECT_FALSE(positions.has_feature(41));

  PositionSet all;
  ASSERT_EQ(load_positions({data, data}, LoadOptions{}, all, summary), std::nullopt);
  EXPECT_EQ(all.size(), 22u);
  // The header and the first record take 8 + 18 = 26 bytes, so the cut falls four bytes into the
  // second record. The intact file is listed first to show that damage in a later one still fails
  // the load.
  write_text(scratch_path("cut.kvtd"), read_text(data).substr(0, 30));
  EXPECT_TRUE(load_positions({data, scratch_path("cut.kvtd")}, LoadOptions{}, all, summary).has_value());

  // The output lists the data's features and the starting file's, and reads back as a start.
  StartingWeights start;
  start.weight[kUnseen] = 300;
  start.listed[kUnseen] = 1;
  start.frozen[kUnseen] = 1;
  FitResult result;
  result.weight = start.weight;
  // Far beyond the 16-bit range, to show that the writer clamps to 32767; the dense 15.6 below
  // shows rounding to the nearest integer.
  result.weight[40] = 1e9;
  result.weight[kDenseSlot] = 15.6;
  const std::string out = scratch_path("out.txt");
  ASSERT_EQ(write_fitted_weights(out, {"a header"}, start, positions, result), std::nullopt);
  // The dense line comes first, then the indexes in ascending order. Feature 40 is listed because
  // the data shows it, 500 because the starting file did, and 41 is absent because the record
  // limit kept it out.
  EXPECT_EQ(read_text(out), "# a header\ndense 16\n40 32767\n500 300 frozen\n");
  StartingWeights again;
  ASSERT_EQ(read_starting_weights(out, again), std::nullopt);
  EXPECT_EQ(again.weight[40], 32767);
  EXPECT_TRUE(again.frozen[kUnseen]);
}

}  // namespace
}  // namespace korvel::train
