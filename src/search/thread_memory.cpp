#include "search/thread_memory.h"

#include "board/board.h"
#include "search/history.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {
constexpr std::uint64_t kHelperStackAndRootMovesBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kSmallestTableBytes = std::uint64_t{kMinClusterCount} * sizeof(TTCluster);
}  // namespace

std::uint64_t helper_thread_bytes() {
  return sizeof(Thread) + sizeof(Board) + sizeof(HistoryTables) + kHelperStackAndRootMovesBytes;
}

SearchMemoryPlan plan_search_memory(std::uint64_t budget, std::int64_t requested) {
  std::int64_t threads = ThreadPool::clamp_size(requested);
  auto helpers_bytes = [](std::int64_t count) { return static_cast<std::uint64_t>(count - 1) * helper_thread_bytes(); };
  while (threads > 1 && helpers_bytes(threads) + kSmallestTableBytes > budget) --threads;
  const std::uint64_t helpers = helpers_bytes(threads);
  return {threads, budget > helpers ? budget - helpers : 1};
}

}  // namespace korvel
