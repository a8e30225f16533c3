// korvel-selfplay: games of the engine against itself for the fit, written as training data.
//
//   korvel-selfplay --out FILE [--games N] [--seed S] [--nodes N] [--rule 0|1|4] [--size N]
//                   [--evaluation 0|1] [--tables WEIGHTS] [--log GAMES] [--policy FILE]
//                   [--sample leaf|root]
//
// --sample root takes each search's sample at the searched position rather than at the end of
// its principal variation. --policy also writes the search's move choices for the move-ordering fit.
// With --tables the learned evaluation plays with the weights of a fit (the newest generation)
// instead of the compiled ones. Games are numbered seed * 100000 + game, so files of different
// seeds can be joined.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "arguments.h"
#include "frame/command_line.h"
#include "frame/startup.h"
#include "learned_features.h"
#include "self_play.h"
#include "training_data.h"
#include "weights_file.h"

using namespace korvel;
using namespace korvel::train;

namespace {

constexpr std::uint32_t kGamesPerSeed = 100000;

int usage() {
  std::fprintf(stderr,
               "usage: korvel-selfplay --out FILE [--games N] [--seed S] [--nodes N] [--rule 0|1|4] [--size N]\n"
               "                       [--evaluation 0|1] [--tables WEIGHTS] [--log GAMES] [--policy FILE]\n"
               "                       [--sample leaf|root]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SelfPlayOptions options;
  std::string out_path, tables_path, log_path, policy_path;
  long long games = 100;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    long long n = 0;
    if (flag == "--out") out_path = value;
    else if (flag == "--tables") tables_path = value;
    else if (flag == "--log") log_path = value;
    else if (flag == "--policy") policy_path = value;
    else if (flag == "--sample" && (!std::strcmp(value, "root") || !std::strcmp(value, "leaf")))
      options.sample_root = !std::strcmp(value, "root");
    else if (flag == "--games" && number(value, 1, kGamesPerSeed, n)) games = n;
    else if (flag == "--seed" && number(value, 0, 40000, n)) options.seed = static_cast<std::uint64_t>(n);
    else if (flag == "--nodes" && number(value, 100, 100000000, n)) options.nodes = n;
    else if (flag == "--size" && number(value, kMinBoardSize, kMaxBoardSize, n)) options.size = static_cast<int>(n);
    else if (flag == "--rule" && number(value, 0, 4, n) && rule_from_value(n)) options.rule = *rule_from_value(n);
    else if (flag == "--evaluation" && number(value, 0, 1, n)) options.evaluation = *evaluation_from_value(n);
    else return usage();
  }
  if (out_path.empty()) return usage();
  initialize_engine(StartupOptions{});
  if (!tables_path.empty()) {
    TableSets tables = classic_table_sets();
    if (auto error = read_weights(tables_path, tables)) {
      std::fprintf(stderr, "korvel-selfplay: %s\n", error->c_str());
      return 1;
    }
    install(tables);
  }
  TrainingWriter writer(out_path);
  if (!writer.ok()) {
    std::fprintf(stderr, "korvel-selfplay: cannot write %s\n", out_path.c_str());
    return 1;
  }
  std::unique_ptr<PolicyWriter> policy;
  if (!policy_path.empty()) {
    policy = std::make_unique<PolicyWriter>(policy_path);
    if (!policy->ok()) {
      std::fprintf(stderr, "korvel-selfplay: cannot write %s\n", policy_path.c_str());
      return 1;
    }
  }
  std::ofstream log;
  if (!log_path.empty()) log.open(log_path);
  long long positions = 0, wins[3] = {0, 0, 0};
  for (long long g = 0; g < games; ++g) {
    const auto game = static_cast<std::uint32_t>(options.seed * kGamesPerSeed + static_cast<std::uint64_t>(g));
    const GameRecord record = play_game(options, game);
    for (const Sample& s : record.samples) {
      TrainingRecord r;
      r.game = game;
      r.result = s.result;
      r.ply = s.ply;
      r.score = s.score;
      r.dense = s.features.dense;
      r.features = s.features.counts;
      writer.write(r);
    }
    if (policy)
      for (const PolicySample& p : record.policy) policy->write(p);
    positions += static_cast<long long>(record.samples.size());
    ++wins[record.winner];
    if (log) {
      log << game << ' ' << (record.winner == kEmpty ? "draw" : record.winner == kColor1 ? "black" : "white");
      for (Move m : record.moves) log << ' ' << point_y(move_square(m)) << ',' << point_x(move_square(m));
      log << '\n';
    }
    if ((g + 1) % 20 == 0)
      std::fprintf(stderr, "games %lld positions %lld black %lld white %lld draws %lld\n", g + 1, positions, wins[1],
                   wins[2], wins[0]);
  }
  if (!writer.close() || (policy && !policy->close())) {
    std::fprintf(stderr, "korvel-selfplay: cannot write %s\n", out_path.c_str());
    return 1;
  }
  std::fprintf(stderr, "done: games %lld positions %lld black %lld white %lld draws %lld\n", games, positions, wins[1],
               wins[2], wins[0]);
  return 0;
}
