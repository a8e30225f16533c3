// korvel-tune: colour-swapped pairs between two weightings of the threat classes, for the SPSA
// tuner (tools/train/spsa.py), which moves the weights by the results.
//
//   korvel-tune --a WEIGHTS --b WEIGHTS --openings FILE [--first K] [--pairs N] [--nodes N]
//               [--rule 0|1|4] [--size N]
//   korvel-tune --a WEIGHTS --write FILE [--rule 0|1|4]
//   korvel-tune --classic
//
// WEIGHTS: 17 whole numbers separated by commas, the mover's weights of the eight threat classes,
// the waiter's, and the weight of the classic incremental term in sixteenths. The pairs use the
// openings K, K+1, ... of FILE (one a line, moves `y,x` black first, `#` comments, `-` the empty
// board), wrapping round. Prints `a HALF_POINTS of MOST`: a's half points out of 4 a pair.
// --write writes the weighting as a weights file of the rule's sets instead, for
// `korvel-write-tables source`. --classic prints the classic weighting, where tuning starts.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arguments.h"
#include "board/learned_evaluation.h"
#include "frame/command_line.h"
#include "frame/startup.h"
#include "tt/transposition_table.h"
#include "tune_match.h"

using namespace korvel;
using namespace korvel::train;

namespace {

constexpr std::uint64_t kTableBudget = 8u << 20;  // cleared before every search: keep it small

int usage() {
  std::fprintf(stderr,
               "usage: korvel-tune --a WEIGHTS --b WEIGHTS --openings FILE [--first K] [--pairs N] [--nodes N]\n"
               "                   [--rule 0|1|4] [--size N]\n"
               "       korvel-tune --a WEIGHTS --write FILE [--rule 0|1|4]\n"
               "       korvel-tune --classic\n"
               "  WEIGHTS: 17 numbers a,b,...: the mover's weights of the 8 threat classes, the waiter's, the dense term\n");
  return 2;
}

bool parse_weights(const std::string& text, ClassWeights& w) {
  std::vector<long long> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    long long v = 0;
    if (!number(item.c_str(), 0, 30000, v)) return false;
    values.push_back(v);
  }
  if (values.size() != 2 * kWeightedClasses + 1) return false;
  for (int k = 0; k < kWeightedClasses; ++k) {
    w.mover[k] = static_cast<int>(values[k]);
    w.waiter[k] = static_cast<int>(values[kWeightedClasses + k]);
  }
  w.dense_sixteenths = static_cast<int>(values.back());
  return true;
}

bool read_openings(const std::string& path, int size, std::vector<std::vector<Point>>& openings) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::stringstream words(line);
    std::string word;
    std::vector<Point> moves;
    bool any = false;
    while (words >> word) {
      any = true;
      if (word == "-") continue;
      int y = 0, x = 0;
      char comma = 0;
      std::stringstream move(word);
      if (!(move >> y >> comma >> x) || comma != ',' || x < 0 || y < 0 || x >= size || y >= size) return false;
      moves.push_back(make_point(x, y));
    }
    if (any) openings.push_back(moves);
  }
  return !openings.empty();
}

std::string weights_text(const ClassWeights& w) {
  std::string text;
  for (int v : w.mover) text += std::to_string(v) + ",";
  for (int v : w.waiter) text += std::to_string(v) + ",";
  return text + std::to_string(w.dense_sixteenths);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--classic") {
    std::printf("%s\n", weights_text(classic_class_weights()).c_str());
    return 0;
  }
  TuneOptions options;
  ClassWeights a, b;
  bool have_a = false, have_b = false;
  std::string openings_path, write_path;
  long long first = 0, pairs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    long long n = 0;
    if (flag == "--a") have_a = parse_weights(value, a);
    else if (flag == "--b") have_b = parse_weights(value, b);
    else if (flag == "--openings") openings_path = value;
    else if (flag == "--write") write_path = value;
    else if (flag == "--first" && number(value, 0, 1000000, n)) first = n;
    else if (flag == "--pairs" && number(value, 1, 100000, n)) pairs = n;
    else if (flag == "--nodes" && number(value, 100, 100000000, n)) options.nodes = n;
    else if (flag == "--size" && number(value, kMinBoardSize, kMaxBoardSize, n)) options.size = static_cast<int>(n);
    else if (flag == "--rule" && number(value, 0, 4, n) && rule_from_value(n)) options.rule = *rule_from_value(n);
    else return usage();
  }
  if (have_a && !write_path.empty()) {
    initialize_engine(StartupOptions{});
    const SetRange range = sets_of_rule(options.rule);
    if (auto error = write_weights(write_path, tables_from_class_weights(a), range.first, range.last)) {
      std::fprintf(stderr, "korvel-tune: %s\n", error->c_str());
      return 1;
    }
    return 0;
  }
  if (!have_a || !have_b || openings_path.empty()) return usage();
  std::vector<std::vector<Point>> openings;
  if (!read_openings(openings_path, options.size, openings)) {
    std::fprintf(stderr, "korvel-tune: cannot read openings from %s\n", openings_path.c_str());
    return 1;
  }
  initialize_engine(StartupOptions{});
  transposition_table().resize(kTableBudget);
  const TableSets tables_a = tables_from_class_weights(a);
  const TableSets tables_b = tables_from_class_weights(b);
  long long points = 0;
  for (long long p = 0; p < pairs; ++p)
    points += play_pair(options, tables_a, tables_b, openings[static_cast<std::size_t>((first + p) % static_cast<long long>(openings.size()))]);
  std::printf("a %lld of %lld\n", points, 4 * pairs);
  return 0;
}
