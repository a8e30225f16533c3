// korvel-policy-fit: fits the move-ordering weights to the search's choices in self-play.
//
//   korvel-policy-fit --out WEIGHTS [--iterations N] [--rate R] [--l2 L] [--holdout PERCENT]
//                     [--scale S] POLICY_FILE ...
//
// The weights are written as `order SET COMBO W` and `block SET COMBO W` lines (logit units times
// the scale, rounded), which korvel-write-tables and korvel-selfplay --tables read beside an
// evaluation fit's lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "policy_data.h"
#include "policy_fit.h"

using namespace korvel;
using namespace korvel::train;

namespace {

// Exit status 2 marks a bad command line; failures to read or write a file exit with 1.
int usage() {
  std::fprintf(stderr,
               "usage: korvel-policy-fit --out WEIGHTS [--iterations N] [--rate R] [--l2 L] [--holdout PERCENT]\n"
               "                         [--scale S] POLICY_FILE ...\n");
  return 2;
}

// Handed to fit_policy as its progress callback, so it runs at the reporting iterations and not at
// each step.
void report(int iteration, double train, double holdout) {
  std::fprintf(stderr, "iteration %d train %.5f held-out %.5f\n", iteration, train, holdout);
}

}  // namespace

int main(int argc, char** argv) {
  PolicyFitOptions options;
  double scale = 256;
  std::string out_path;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Anything that does not begin with two dashes is an input file, so files and options may be
    // mixed in any order.
    if (arg.rfind("--", 0) != 0) {
      inputs.push_back(arg);
      continue;
    }
    // Each option takes the next argument as its value, even one that itself begins with dashes.
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    char* end = nullptr;
    const double n = std::strtod(value.c_str(), &end);
    // The whole text must be a finite number: "12x" stops at the x and "inf" fails isfinite. The
    // test is made for text options too, but only the numeric ones look at it.
    const bool numeric = end != value.c_str() && *end == 0 && std::isfinite(n);
    // A known option with a value out of range matches no branch and ends in usage(). Whole-number
    // options drop the fraction, so 12.7 iterations become 12.
    if (arg == "--out") out_path = value;
    else if (arg == "--iterations" && numeric && n >= 1 && n <= 100000) options.iterations = static_cast<int>(n);
    else if (arg == "--rate" && numeric && n > 0) options.rate = n;
    else if (arg == "--l2" && numeric && n >= 0) options.l2 = n;
    else if (arg == "--holdout" && numeric && n >= 0 && n < 100) options.holdout_percent = static_cast<int>(n);
    else if (arg == "--scale" && numeric && n > 0 && n <= 10000) scale = n;
    else return usage();
  }
  if (out_path.empty() || inputs.empty()) return usage();
  std::vector<PolicySample> samples;
  // Samples from all the files are pooled into one vector, and an error in one of them stops the
  // run before any fitting.
  for (const std::string& path : inputs)
    if (auto error = read_policy_file(path, samples)) {
      std::fprintf(stderr, "korvel-policy-fit: %s\n", error->c_str());
      return 1;
    }
  std::fprintf(stderr, "%zu positions\n", samples.size());
  const PolicyFitResult r = fit_policy(samples, options, report);
  std::fprintf(stderr, "held-out loss %.5f (%.5f before the fit), best square chosen %.1f%%\n", r.holdout_loss,
               r.initial_holdout_loss, 100 * r.holdout_top1);
  std::ofstream out(out_path);
  out << "# korvel-policy-fit: " << samples.size() << " positions, held-out loss " << r.holdout_loss << " (from "
      << r.initial_holdout_loss << "), top choice " << r.holdout_top1 << ", scale " << scale << "\n";
  for (int s = 0; s < kLearnedSetCount; ++s)
    for (int combo = 0; combo < kComboCount; ++combo) {
      // Must match the index layout of slot() in policy_fit.cpp, which filled these tables.
      const std::size_t k = static_cast<std::size_t>(s) * kComboCount + static_cast<std::size_t>(combo);
      // At the default scale of 256 a weight of 0.5 is written as 128, while 0.001 rounds to 0 and
      // gets no line.
      const long order = std::lround(r.weights.order[k] * scale);
      const long block = std::lround(r.weights.block[k] * scale);
      if (order != 0) out << "order " << s << ' ' << combo << ' ' << order << '\n';
      if (block != 0) out << "block " << s << ' ' << combo << ' ' << block << '\n';
    }
  // A failed open leaves the stream in a failed state in which the writes above do nothing, so it
  // is reported here.
  if (!out) {
    std::fprintf(stderr, "korvel-policy-fit: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
