#include "search/thread_memory.h"

#include "board/board.h"
#include "search/history.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {
constexpr std::uint64_t kHelperStackAndRootMovesBytes = std::uint64_t{1} << 20;
// The process measured 23.1 MiB resident at start-up less its table, 24.0 MiB after a game's
// searches, of which the main thread's objects are 12.0 MiB. The rest covers the protocol's
// board (4 MiB), a swap-2 decision's board (4 MiB more while it runs), the code, the pattern
// tables and the stacks, with about 2 MiB to spare.
constexpr std::uint64_t kProcessRestBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kSmallestTableBytes = std::uint64_t{kMinClusterCount} * sizeof(TTCluster);

std::uint64_t table_bytes_for(std::uint64_t budget) {
  return std::uint64_t{cluster_count_for_budget(budget)} * sizeof(TTCluster);
}
}  // namespace

std::uint64_t helper_thread_bytes() {
  return sizeof(Thread) + sizeof(Board) + sizeof(HistoryTables) + kHelperStackAndRootMovesBytes;
}

std::uint64_t process_base_bytes() {
  return sizeof(MainThread) + sizeof(Board) + sizeof(HistoryTables) + kHelperStackAndRootMovesBytes +
         kProcessRestBytes + wide_pattern_tables_bytes();
}

SearchMemoryPlan plan_search_memory(std::uint64_t budget, std::int64_t requested) {
  std::int64_t threads = ThreadPool::clamp_size(requested);
  auto fixed_bytes = [](std::int64_t count) {
    return process_base_bytes() + static_cast<std::uint64_t>(count - 1) * helper_thread_bytes();
  };
  while (threads > 1 && fixed_bytes(threads) + kSmallestTableBytes > budget) --threads;
  const std::uint64_t fixed = fixed_bytes(threads);
  const std::uint64_t table_budget = budget > fixed ? budget - fixed : 1;
  const std::uint64_t in_use = fixed + table_bytes_for(table_budget);
  return {threads, table_budget, budget > in_use ? budget - in_use : 0};
}

}  // namespace korvel
