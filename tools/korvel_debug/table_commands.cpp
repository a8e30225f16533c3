// Transposition-table sizing and reduction-table cells.
#include <chrono>
#include <cstdio>
#include <thread>

#include "debug_command.h"
#include "frame/startup.h"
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

// The engine's own sequence: the start-up table, then the size a manager's INFO asks for, committed
// the way INFO commits it. Tells whether the system granted large pages for it.
int run_tt_pages(const Args& args) {
  constexpr auto kPollInterval = std::chrono::milliseconds(10);
  std::uint64_t budget = 0;
  if (args.size() != 2 || !parse_number(args[1], budget)) return fail("usage: korvel-debug tt-pages BYTES");
  TranspositionTable& table = transposition_table();
  table.resize(kStartupHashBytes);
  const ResizeResult result = table.resize(budget, TranspositionTable::Commit::IN_BACKGROUND);
  // A table committed in the background takes over at the next search that finds it ready.
  while (table.table_bytes() != result.bytes) {
    std::this_thread::sleep_for(kPollInterval);
    table.new_search();
  }
  std::printf("bytes %llu large-pages %s page-size %llu\n", static_cast<unsigned long long>(result.bytes),
              table.on_large_pages() ? "yes" : "no",
              static_cast<unsigned long long>(platform::acquire_large_pages()));
  table.release();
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
      {"tt-pages", "tt-pages BYTES\n      sizes the hash table as INFO MAX_MEMORY does and tells whether it got large pages",
       run_tt_pages},
      {"reduction", "reduction CAUTION PV|SCOUT IMPROVING DEPTH COUNT\n      one cell of the late-move reduction table",
       run_reduction},
  };
}

}  // namespace korvel::debug
