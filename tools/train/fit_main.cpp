// korvel-fit: fits the learned evaluation's weights to the results of self-play games.
//
//   korvel-fit --data FILE [--data FILE ...] --out FILE [--init FILE] [--freeze FILE] [--k K]
//              [--lambda L] [--iterations N] [--rate R] [--l2 L] [--holdout PERCENT]
//              [--report N] [--filter-ply MIN] [--max-score S] [--max-records N] [--threads N]
//
// Without --k, K is first fitted to the results with the starting weights. The output lists
// every weight the starting file listed or the data holds, and reads back as a starting file.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitter.h"

using namespace korvel::train;

namespace {

constexpr int kUsageStatus = 2;
// Upper limits that parse puts on --threads and, through kMaxIterations, on both --iterations and
// --report.
constexpr int kMaxThreads = 256;
constexpr long long kMaxIterations = 1000000;

// The defaults in parentheses are plain text, while the values in force come from LoadOptions and
// FitOptions; a change there has to be repeated here.
constexpr const char* kUsage =
    "usage: korvel-fit --data FILE [--data FILE ...] --out FILE [--init FILE] [--freeze FILE]\n"
    "                  [--k K] [--lambda L] [--iterations N] [--rate R] [--l2 L] [--holdout PERCENT]\n"
    "                  [--report N] [--filter-ply MIN] [--max-score S] [--max-records N] [--threads N]\n"
    "  --init FILE        starting weights: lines 'index weight' or 'index weight frozen', index a\n"
    "                     feature index (0..32767) or 'dense'; '#' starts a comment; unlisted: 0\n"
    "  --freeze FILE      more frozen weights: one index (or 'dense') a line\n"
    "  --k K              the scale of value / K (default: fitted to the results first)\n"
    "  --lambda L         weight of the result against the search's score in the target (0.5)\n"
    "  --iterations N     Adam steps over all training positions (300)\n"
    "  --rate R           a step's size, in raw units of a feature's usual contribution (1)\n"
    "  --l2 L             pull toward the starting weights (0.0001)\n"
    "  --holdout PERCENT  games held out to pick the best iteration, 0..99 (10)\n"
    "  --report N         print the losses every N iterations, 0: at the end only (10)\n"
    "  --filter-ply MIN   skip positions with fewer stones (0)\n"
    "  --max-score S      skip positions the search scored beyond +-S (a proven win or loss)\n"
    "  --max-records N    keep the first N positions only\n"
    "  --threads N        threads for the sums; the result does not depend on them (1)\n";

// For errors in the command line: shows the usage after the message and gives status 2. Errors met
// later, in files or in the fit, go through failure and give 1.
int usage(const std::string& message) {
  std::fprintf(stderr, "korvel-fit: %s\n%s", message.c_str(), kUsage);
  return kUsageStatus;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "korvel-fit: %s\n", message.c_str());
  return 1;
}

// Accepts the text only if all of it is one number in low..high: "12x" fails because end stops at
// the x, and "" because end never moves. The value is left alone on failure. The final cast relies
// on the caller's limits fitting Number.
template <typename Number>
bool whole_number(const char* text, long long low, long long high, Number& value) {
  char* end = nullptr;
  // strtoll sets errno when a number overflows but does not clear it on success, so an old ERANGE
  // would make a good number fail.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != 0 || errno == ERANGE || v < low || v > high) return false;
  value = static_cast<Number>(v);
  return true;
}

bool real_number(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // strtod also reads "nan" and "inf". A NaN compares false with both limits and would pass them,
  // so isfinite has to turn it away.
  if (end == text || *end != 0 || errno == ERANGE || !std::isfinite(v) || v < low || v > high) return false;
  value = v;
  return true;
}

// Six significant digits at most, in the shorter form: 0.0001 stays 0.0001, while 0.00001 becomes
// 1e-05.
std::string general(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A NaN, a loss without a value, shows as a dash; 0.1234567 with 6 decimals shows as 0.123457.
std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The command as typed, for the output's header; the program's own path is left out so that
// the file does not depend on where the tool was run from.
std::string command_line(int argc, char** argv) {
  std::string line = "korvel-fit";
  for (int i = 1; i < argc; ++i) {
    line += ' ';
    // Control characters become '?', so a line break inside an argument cannot split the header
    // line. The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 file names,
    // would be negative and be replaced too.
    for (const char* c = argv[i]; *c != 0; ++c) line += static_cast<unsigned char>(*c) < ' ' ? '?' : *c;
  }
  return line;
}

// Starts from the defaults of LoadOptions and FitOptions, and parse overwrites only what was asked
// for. k_given tells a K that was typed from the default, since main fits K only in the second
// case.
struct Settings {
  std::vector<std::string> data;
  std::string out, init, freeze;
  bool k_given = false;
  LoadOptions load;
  FitOptions fit;
};

// Returns "" or the usage error.
std::string parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Help travels back through the error string, and main tells it apart by this exact word. It
    // is checked before a value is asked for, so it works as the last argument. Right after an
    // option it is taken as that option's value: "--out --help" names a file.
    if (flag == "--help" || flag == "-h") return "help";
    if (i + 1 >= argc) return flag + " needs a value";
    const char* value = argv[++i];
    bool good = true;
    // A repeated --data adds a file, while any other repeated option replaces the earlier value.
    // The lower limit of --k keeps K above zero, as it is a divisor. A number that fails to parse
    // only clears good, and the check after the chain reports it with its option.
    if (flag == "--data") s.data.push_back(value);
    else if (flag == "--out") s.out = value;
    else if (flag == "--init") s.init = value;
    else if (flag == "--freeze") s.freeze = value;
    else if (flag == "--k") good = s.k_given = real_number(value, 1e-3, 1e9, s.fit.k);
    else if (flag == "--lambda") good = real_number(value, 0, 1, s.fit.lambda);
    else if (flag == "--rate") good = real_number(value, 0, 1e6, s.fit.rate);
    else if (flag == "--l2") good = real_number(value, 0, 1e12, s.fit.l2);
    else if (flag == "--iterations") good = whole_number(value, 0, kMaxIterations, s.fit.iterations);
    else if (flag == "--report") good = whole_number(value, 0, kMaxIterations, s.fit.report_every);
    else if (flag == "--threads") good = whole_number(value, 1, kMaxThreads, s.fit.threads);
    else if (flag == "--holdout") good = whole_number(value, 0, 99, s.load.holdout_percent);
    else if (flag == "--filter-ply") good = whole_number(value, 0, 255, s.load.min_ply);
    else if (flag == "--max-score") good = whole_number(value, 0, 32767, s.load.max_score);
    else if (flag == "--max-records") good = whole_number(value, 1, 4000000000LL, s.load.max_records);
    else return "unknown option " + flag;
    if (!good) return "bad value for " + flag + ": " + value;
  }
  // Required options are checked after the loop because they may come in any order.
  if (s.data.empty()) return "no --data file";
  if (s.out.empty()) return "no --out file";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (const std::string error = parse(argc, argv, s); !error.empty()) {
    if (error == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    return usage(error);
  }

  StartingWeights start;
  if (!s.init.empty())
    if (auto error = read_starting_weights(s.init, start)) return failure(*error);
  // Reads into the same StartingWeights as --init, so this list adds to the weights that file
  // already marked frozen.
  if (!s.freeze.empty())
    if (auto error = read_frozen_list(s.freeze, start)) return failure(*error);

  PositionSet positions;
  LoadSummary summary;
  if (auto error = load_positions(s.data, s.load, positions, summary)) return failure(*error);
  // Built once for both the terminal and the output's header, so the two agree.
  const std::string data_line = "data: " + std::to_string(summary.train_positions) + " training positions of " +
                                std::to_string(summary.train_games) + " games, " +
                                std::to_string(summary.held_out_positions) + " held out of " +
                                std::to_string(summary.held_out_games) + " games, " +
                                std::to_string(summary.skipped) + " skipped below ply " +
                                std::to_string(s.load.min_ply);
  std::printf("%s\n", data_line.c_str());
  // Loading can succeed and still leave nothing to fit, for example when --filter-ply is above the
  // ply of every position.
  if (summary.train_positions == 0) return failure("no training positions");
  // With --holdout 0 an empty share is what was asked for, so the notice appears only for a
  // percentage above 0.
  if (summary.held_out_positions == 0 && s.load.holdout_percent > 0)
    std::printf("no game fell in the held-out share: the last iteration's weights are kept\n");

  // find_k stores its result in s.fit.k, the field --k would have filled, so the fit and the
  // header below use one K wherever it came from. It needs the positions and the starting weights,
  // and so comes after both are read.
  if (!s.k_given) {
    if (auto error = find_k(positions, start, s.fit.k)) return failure(*error);
    std::printf("K %s (fitted to the results with the starting weights)\n", fixed(s.fit.k, 6).c_str());
  } else {
    std::printf("K %s (given)\n", fixed(s.fit.k, 6).c_str());
  }
  // Output to a pipe or a file is usually buffered in blocks; without this the lines so far could
  // stay unseen during a long fit. The progress callback flushes for the same reason.
  std::fflush(stdout);

  const FitResult result = fit(positions, start, s.fit, [](const FitProgress& p) {
    std::printf("iteration %d train %s held-out %s\n", p.iteration, fixed(p.train_loss, 6).c_str(),
                fixed(p.held_out_loss, 6).c_str());
    std::fflush(stdout);
  });
  // Sets the losses before the first step beside those of the iteration that was kept, which may
  // be earlier than the last.
  const std::string loss_line = "loss: start train " + fixed(result.initial.train_loss, 6) + " held-out " +
                                fixed(result.initial.held_out_loss, 6) + "; kept iteration " +
                                std::to_string(result.best.iteration) + " of " + std::to_string(s.fit.iterations) +
                                ", train " + fixed(result.best.train_loss, 6) + " held-out " +
                                fixed(result.best.held_out_loss, 6);
  std::printf("%s\n", loss_line.c_str());

  // Records what is needed to repeat the run. K is written with six decimals and the other
  // settings with six significant digits, so a longer value is exact only in the command line.
  const std::vector<std::string> header = {
      "korvel-fit weights: 'index weight', 'dense weight'; 'frozen' kept the starting weight",
      "command: " + command_line(argc, argv),
      data_line,
      "K " + fixed(s.fit.k, 6) + " lambda " + general(s.fit.lambda) + " l2 " + general(s.fit.l2) + " rate " +
          general(s.fit.rate),
      loss_line,
  };
  // The output path is first used here, so a run that fails earlier leaves an existing file of
  // that name as it was.
  if (auto error = write_fitted_weights(s.out, header, start, positions, result)) return failure(*error);
  std::printf("wrote %s\n", s.out.c_str());
  return 0;
}
