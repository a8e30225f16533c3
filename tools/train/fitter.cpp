#include "fitter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace korvel::train {

namespace {

constexpr const char* kDenseWord = "dense";
constexpr const char* kFrozenWord = "frozen";
// A starting weight beyond this is a typing error, not a weight: the engine's tables hold int16.
constexpr double kMaxStartingWeight = 1e9;

std::optional<int> parse_slot(const std::string& word) {
  if (word == kDenseWord) return kDenseSlot;
  if (word.empty() || word.size() > 5 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int index = std::stoi(word);
  if (index >= kFeatureIndexLimit) return std::nullopt;
  return index;
}

std::optional<double> parse_weight(const std::string& word) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end != 0 || errno == ERANGE || !std::isfinite(value) ||
      std::fabs(value) > kMaxStartingWeight)
    return std::nullopt;
  return value;
}

// Calls `line` with the words of every line that has some, `#` comments removed; an error it
// returns stops the reading and comes back with the file's name and the line's number.
std::optional<std::string> for_each_line(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::vector<std::string>&)>& line) {
  std::ifstream in(path);
  if (!in) return "cannot read " + path;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream fields(text);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.empty()) continue;
    if (auto error = line(words)) return path + ":" + std::to_string(number) + ": " + *error;
  }
  if (in.bad()) return "cannot read " + path;
  return std::nullopt;
}

// log(1 + e^z) without overflow for large z.
double softplus(double z) { return std::max(z, 0.0) + std::log1p(std::exp(-std::fabs(z))); }
double sigmoid(double z) { return 1.0 / (1.0 + std::exp(-z)); }
// Cross-entropy of p = sigmoid(z) against target t; its derivative in z is sigmoid(z) - t.
double cross_entropy(double z, double t) { return softplus(z) - t * z; }

double result_target(std::int8_t result) { return (result + 1) / 2.0; }

double position_target(std::int8_t result, std::int16_t score, double k, double lambda) {
  const double r = result_target(result);
  if (std::abs(score) >= kProvenScore) return r;
  return lambda * r + (1 - lambda) * sigmoid(score / k);
}

double raw_of(const PositionSet& positions, std::size_t i, const std::vector<double>& weight) {
  double raw = weight[kDenseSlot] * positions.dense(i);
  for (const PositionSet::Entry* e = positions.entries_begin(i); e != positions.entries_end(i); ++e)
    raw += weight[e->index] * e->count;
  return raw;
}

std::vector<std::uint32_t> members_of(const PositionSet& positions, bool held_out) {
  std::vector<std::uint32_t> members;
  for (std::size_t i = 0; i < positions.size(); ++i)
    if (positions.held_out(i) == held_out) members.push_back(static_cast<std::uint32_t>(i));
  return members;
}

// Sums of the loss (and its gradient) over a fixed list of positions. The list is cut into
// blocks by its length alone; each block sums in its own order and the blocks are added in
// theirs, so the threads change the speed and nothing else.
class BlockSums {
 public:
  BlockSums(const PositionSet& positions, std::vector<std::uint32_t> members, std::vector<double> targets,
            int threads)
      : positions_(positions), members_(std::move(members)), targets_(std::move(targets)) {
    const std::size_t wanted = (members_.size() + kMinBlockPositions - 1) / kMinBlockPositions;
    blocks_ = std::clamp<std::size_t>(wanted, 1, kMaxBlocks);
    threads_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, blocks_);
  }

  std::size_t size() const { return members_.size(); }

  // The mean loss at `weight`; with `gradient`, also the mean of (p - t) * x for every slot,
  // the loss's gradient in the weights divided by dz/draw.
  double pass(const std::vector<double>& weight, double z_per_raw, std::vector<double>* gradient) {
    if (members_.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> loss(blocks_, 0.0);
    if (gradient != nullptr && block_gradient_.empty())
      block_gradient_.assign(blocks_, std::vector<double>(kWeightSlots, 0.0));
    const auto run = [&](std::size_t first) {
      for (std::size_t b = first; b < blocks_; b += threads_)
        loss[b] = block_pass(b, weight, z_per_raw, gradient != nullptr ? &block_gradient_[b] : nullptr);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads_; ++t) {
      try {
        helpers.emplace_back(run, t);
      } catch (const std::system_error&) {
        run(t);  // no thread to be had: the same blocks, only later
      }
    }
    run(0);
    for (std::thread& h : helpers) h.join();

    double total = 0;
    for (double l : loss) total += l;
    const double n = static_cast<double>(members_.size());
    if (gradient != nullptr) {
      gradient->assign(kWeightSlots, 0.0);
      for (const std::vector<double>& g : block_gradient_)
        for (int s = 0; s < kWeightSlots; ++s) (*gradient)[s] += g[s];
      for (double& g : *gradient) g /= n;
    }
    return total / n;
  }

 private:
  // Big enough that a block's own gradient buffer costs little beside its positions.
  static constexpr std::size_t kMinBlockPositions = 16384;
  static constexpr std::size_t kMaxBlocks = 64;

  double block_pass(std::size_t b, const std::vector<double>& weight, double z_per_raw, std::vector<double>* gradient) {
    const std::size_t first = b * members_.size() / blocks_, last = (b + 1) * members_.size() / blocks_;
    if (gradient != nullptr) std::fill(gradient->begin(), gradient->end(), 0.0);
    double loss = 0;
    for (std::size_t m = first; m < last; ++m) {
      const std::uint32_t i = members_[m];
      const double z = raw_of(positions_, i, weight) * z_per_raw;
      loss += cross_entropy(z, targets_[m]);
      if (gradient == nullptr) continue;
      const double error = sigmoid(z) - targets_[m];
      double* g = gradient->data();
      g[kDenseSlot] += error * positions_.dense(i);
      for (const PositionSet::Entry* e = positions_.entries_begin(i); e != positions_.entries_end(i); ++e)
        g[e->index] += error * e->count;
    }
    return loss;
  }

  const PositionSet& positions_;
  std::vector<std::uint32_t> members_;
  std::vector<double> targets_;
  std::size_t blocks_ = 1, threads_ = 1;
  std::vector<std::vector<double>> block_gradient_;
};

BlockSums sums_of(const PositionSet& positions, bool held_out, const FitOptions& options) {
  std::vector<std::uint32_t> members = members_of(positions, held_out);
  std::vector<double> targets;
  targets.reserve(members.size());
  for (std::uint32_t i : members)
    targets.push_back(position_target(positions.result(i), positions.score(i), options.k, options.lambda));
  return BlockSums(positions, std::move(members), std::move(targets), options.threads);
}

// Each slot's mean |x| over the training positions that show it (1 where none does): what one
// unit of its weight usually adds to raw.
std::vector<double> usual_magnitudes(const PositionSet& positions) {
  std::vector<double> sum(kWeightSlots, 0.0), seen(kWeightSlots, 0.0);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (positions.held_out(i)) continue;
    if (positions.dense(i) != 0) {
      sum[kDenseSlot] += std::fabs(static_cast<double>(positions.dense(i)));
      seen[kDenseSlot] += 1;
    }
    for (const PositionSet::Entry* e = positions.entries_begin(i); e != positions.entries_end(i); ++e)
      if (e->count != 0) {
        sum[e->index] += std::abs(e->count);
        seen[e->index] += 1;
      }
  }
  std::vector<double> magnitude(kWeightSlots, 1.0);
  for (int s = 0; s < kWeightSlots; ++s)
    if (seen[s] > 0) magnitude[s] = sum[s] / seen[s];
  return magnitude;
}

double clamp_to_storage(int slot, double weight) {
  using Limits = std::numeric_limits<std::int16_t>;
  using DenseLimits = std::numeric_limits<std::int32_t>;
  return slot == kDenseSlot ? std::clamp<double>(weight, DenseLimits::min(), DenseLimits::max())
                            : std::clamp<double>(weight, Limits::min(), Limits::max());
}

// Adam's usual constants; epsilon only guards the division, the gradients being means of
// terms of order 1.
constexpr double kBeta1 = 0.9;
constexpr double kBeta2 = 0.999;
constexpr double kEpsilon = 1e-12;

// The golden-section search for K runs on log K over this range, a fixed number of steps (the
// bracket shrinks to a few parts in a billion of K).
constexpr double kMinK = 1;
constexpr double kMaxK = 10000;
constexpr int kGoldenSteps = 40;

}  // namespace

std::optional<std::string> read_starting_weights(const std::string& path, StartingWeights& start) {
  StartingWeights read = start;
  std::vector<std::uint8_t> seen(kWeightSlots, 0);
  auto error = for_each_line(path, [&](const std::vector<std::string>& words) -> std::optional<std::string> {
    const std::optional<int> slot = parse_slot(words[0]);
    if (!slot) return "not a feature index below 32768 nor 'dense': " + words[0];
    if (words.size() < 2) return "the weight is missing";
    const std::optional<double> weight = parse_weight(words[1]);
    if (!weight) return "not a weight: " + words[1];
    if (words.size() > 3 || (words.size() == 3 && words[2] != kFrozenWord))
      return "expected 'index weight' or 'index weight frozen'";
    if (seen[*slot]) return words[0] + " is listed twice";
    seen[*slot] = 1;
    read.weight[*slot] = *weight;
    read.listed[*slot] = 1;
    read.frozen[*slot] = words.size() == 3;
    return std::nullopt;
  });
  if (error) return error;
  start = std::move(read);
  return std::nullopt;
}

std::optional<std::string> read_frozen_list(const std::string& path, StartingWeights& start) {
  std::vector<std::uint8_t> frozen = start.frozen;
  auto error = for_each_line(path, [&](const std::vector<std::string>& words) -> std::optional<std::string> {
    const std::optional<int> slot = parse_slot(words[0]);
    if (!slot || words.size() != 1) return "expected one feature index below 32768 or 'dense'";
    frozen[*slot] = 1;
    return std::nullopt;
  });
  if (error) return error;
  start.frozen = std::move(frozen);
  return std::nullopt;
}

void PositionSet::reserve(std::size_t positions, std::size_t entries) {
  entries_.reserve(entries);
  begin_.reserve(positions + 1);
  dense_.reserve(positions);
  result_.reserve(positions);
  score_.reserve(positions);
  held_out_.reserve(positions);
}

void PositionSet::add(const TrainingRecord& r, bool held_out) {
  for (const auto& [index, count] : r.features) {
    entries_.push_back({index, count});
    present_[index] = 1;
  }
  begin_.push_back(entries_.size());
  dense_.push_back(r.dense);
  result_.push_back(r.result);
  score_.push_back(r.score);
  held_out_.push_back(held_out ? 1 : 0);
}

bool is_held_out(std::uint32_t game, int percent) {
  // The finaliser of MurmurHash3: consecutive game ids land far apart.
  std::uint32_t h = game;
  h ^= h >> 16;
  h *= 0x85ebca6bU;
  h ^= h >> 13;
  h *= 0xc2b2ae35U;
  h ^= h >> 16;
  return static_cast<int>(h % 100) < percent;
}

std::optional<std::string> load_positions(const std::vector<std::string>& paths, const LoadOptions& options,
                                          PositionSet& positions, LoadSummary& summary) {
  // Every position is at least a record's fixed part and every feature four bytes, so the files'
  // size bounds the entries; reserving it spares the copies of a growing array.
  std::uintmax_t bytes = 0;
  for (const std::string& path : paths) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) bytes += size;
  }
  if (options.max_records == UINT64_MAX) positions.reserve(0, static_cast<std::size_t>(bytes / 4));

  std::unordered_set<std::uint32_t> train_games, held_out_games;
  std::uint64_t kept = 0;
  TrainingRecord record;
  for (const std::string& path : paths) {
    TrainingReader reader(path);
    while (kept < options.max_records && reader.next(record)) {
      if (record.ply < options.min_ply || std::abs(record.score) > options.max_score) {
        ++summary.skipped;
        continue;
      }
      if (positions.size() >= std::numeric_limits<std::uint32_t>::max())
        return "more than " + std::to_string(std::numeric_limits<std::uint32_t>::max()) + " positions";
      const bool held_out = is_held_out(record.game, options.holdout_percent);
      positions.add(record, held_out);
      (held_out ? held_out_games : train_games).insert(record.game);
      ++(held_out ? summary.held_out_positions : summary.train_positions);
      ++kept;
    }
    if (!reader.ok()) return reader.error();
  }
  summary.train_games = train_games.size();
  summary.held_out_games = held_out_games.size();
  return std::nullopt;
}

std::optional<std::string> find_k(const PositionSet& positions, const StartingWeights& start, double& k) {
  std::vector<double> value, target;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (positions.held_out(i)) continue;
    value.push_back(raw_of(positions, i, start.weight) * kValuePerRaw);
    target.push_back(result_target(positions.result(i)));
  }
  if (value.empty()) return "no training positions to fit K on";
  if (std::all_of(value.begin(), value.end(), [](double v) { return v == 0; }))
    return "the starting weights give every position the value 0, so K is undecided: give it with --k";
  const auto loss = [&](double log_k) {
    const double scale = std::exp(-log_k);
    double sum = 0;
    for (std::size_t i = 0; i < value.size(); ++i) sum += cross_entropy(value[i] * scale, target[i]);
    return sum;
  };
  // The loss is convex in 1/K, hence unimodal in log K.
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double lo = std::log(kMinK), hi = std::log(kMaxK);
  double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
  double la = loss(a), lb = loss(b);
  for (int step = 0; step < kGoldenSteps; ++step) {
    if (la <= lb) {
      hi = b;
      b = a;
      lb = la;
      a = hi - ratio * (hi - lo);
      la = loss(a);
    } else {
      lo = a;
      a = b;
      la = lb;
      b = lo + ratio * (hi - lo);
      lb = loss(b);
    }
  }
  k = std::exp((lo + hi) / 2);
  return std::nullopt;
}

FitResult fit(const PositionSet& positions, const StartingWeights& start, const FitOptions& options,
              const std::function<void(const FitProgress&)>& report) {
  BlockSums train = sums_of(positions, false, options);
  BlockSums held_out = sums_of(positions, true, options);
  const double z_per_raw = kValuePerRaw / options.k;
  // Adam works on each weight's usual contribution to z, u = w * scale: one step size then
  // suits the counted features and the dense term alike, and so does one pull strength.
  const std::vector<double> magnitude = usual_magnitudes(positions);
  std::vector<double> scale(kWeightSlots);
  for (int s = 0; s < kWeightSlots; ++s) scale[s] = magnitude[s] * z_per_raw;

  std::vector<double> weight = start.weight, gradient;
  std::vector<double> first_moment(kWeightSlots, 0.0), second_moment(kWeightSlots, 0.0);
  FitResult result;
  result.weight = weight;
  if (train.size() == 0) return result;
  double beta1_power = 1, beta2_power = 1;
  for (int iteration = 0;; ++iteration) {
    FitProgress progress;
    progress.iteration = iteration;
    progress.train_loss = train.pass(weight, z_per_raw, &gradient);
    progress.held_out_loss = held_out.pass(weight, z_per_raw, nullptr);
    if (iteration == 0) {
      result.initial = progress;
      result.best = progress;
    } else if (held_out.size() == 0 || progress.held_out_loss < result.best.held_out_loss) {
      result.best = progress;
      result.weight = weight;
    }
    const bool last = iteration == options.iterations;
    if (report && (last || (options.report_every > 0 && iteration % options.report_every == 0))) report(progress);
    if (last) break;

    beta1_power *= kBeta1;
    beta2_power *= kBeta2;
    for (int s = 0; s < kWeightSlots; ++s) {
      if (start.frozen[s]) continue;
      // d(loss)/du: the data's mean (p - t) * x / magnitude, and the pull 2 * l2 * (u - u0).
      const double g = gradient[s] / magnitude[s] + 2 * options.l2 * scale[s] * (weight[s] - start.weight[s]);
      first_moment[s] = kBeta1 * first_moment[s] + (1 - kBeta1) * g;
      second_moment[s] = kBeta2 * second_moment[s] + (1 - kBeta2) * g * g;
      const double m = first_moment[s] / (1 - beta1_power), v = second_moment[s] / (1 - beta2_power);
      // A step of `rate` in raw units of the usual contribution is rate * z_per_raw in u.
      const double step_u = options.rate * z_per_raw * m / (std::sqrt(v) + kEpsilon);
      weight[s] = clamp_to_storage(s, weight[s] - step_u / scale[s]);
    }
  }
  return result;
}

std::int64_t stored_weight(int slot, double weight) { return std::llround(clamp_to_storage(slot, weight)); }

std::optional<std::string> write_fitted_weights(const std::string& path, const std::vector<std::string>& header,
                                                const StartingWeights& start, const PositionSet& positions,
                                                const FitResult& result) {
  std::ostringstream text;
  for (const std::string& line : header) text << "# " << line << '\n';
  const auto line = [&](int slot, const std::string& name) {
    text << name << ' ' << stored_weight(slot, result.weight[slot]) << (start.frozen[slot] ? " frozen" : "") << '\n';
  };
  line(kDenseSlot, kDenseWord);
  for (int index = 0; index < kFeatureIndexLimit; ++index)
    if (start.listed[index] || positions.has_feature(index)) line(index, std::to_string(index));

  // Written beside the target and renamed over it, so that a failed write leaves the old file.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + temporary;
    out << text.str();
    out.close();
    if (!out) return "cannot write " + temporary;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return "cannot write " + path;
  }
  return std::nullopt;
}

}  // namespace korvel::train
