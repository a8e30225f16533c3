// Transposition-table sizing and reduction-table cells.
#include <cstdio>

#include "debug_command.h"
#include "search/reductions.h"
#include "tt/transposition_table.h"

namespace korvel::debug {

namespace {

int run_tt_size(const Args& args) {
  std::uint64_t budget = 0;
  if (args.size() != 2 || !parse_number(args[1], budget)) return fail("usage: korvel-debug tt-size BYTES");
  const std::uint32_t clusters = cluster_count_for_budget(budget);
  std::printf("clusters %u bytes %llu\n", clusters,
              static_cast<unsigned long long>(std::uint64_t{clusters} * sizeof(TTCluster)));
  return 0;
}

int run_reduction(const Args& args) {
  unsigned caution = 0;
  int improving = 0, depth = 0, count = 0;
  const bool valid = args.size() == 6 && parse_number(args[1], caution) && caution <= kMaxCautionFactor &&
                     (args[2] == "PV" || args[2] == "SCOUT") && parse_number(args[3], improving) &&
                     (improving == 0 || improving == 1) && parse_number(args[4], depth) &&
                     parse_number(args[5], count);
  if (!valid) return fail("usage: korvel-debug reduction CAUTION(0-4) PV|SCOUT IMPROVING(0|1) DEPTH COUNT");
  init_reductions(caution);
  const auto kind = args[2] == "PV" ? PV_REDUCTION : SCOUT_REDUCTION;
  std::printf("%d\n", reduction(kind, improving == 1, depth, count));
  return 0;
}

}  // namespace

std::vector<DebugCommand> table_commands() {
  return {
      {"tt-size", "tt-size BYTES\n      clusters and table bytes the sizing rule gives a budget", run_tt_size},
      {"reduction", "reduction CAUTION PV|SCOUT IMPROVING DEPTH COUNT\n      one cell of the late-move reduction table",
       run_reduction},
  };
}

}  // namespace korvel::debug
