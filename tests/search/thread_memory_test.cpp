// Helper threads come off the memory budget before the table is sized, and never push the
// process past it.
#include <gtest/gtest.h>

#include "board/board.h"
#include "search/history.h"
#include "search/thread.h"
#include "search/thread_memory.h"
#include "tt/transposition_table.h"

namespace korvel {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::uint64_t table_bytes_for(std::uint64_t budget) {
  return std::uint64_t{cluster_count_for_budget(budget)} * sizeof(TTCluster);
}

TEST(ThreadMemory, AHelperCountsItsBoardHistoriesAndCommittedStack) {
  const std::uint64_t objects = sizeof(Board) + sizeof(HistoryTables);
  EXPECT_GT(helper_thread_bytes(), objects);
  EXPECT_LE(helper_thread_bytes(), objects + 2 * kMiB);  // a bound on the committed stack, not its reservation
}

TEST(ThreadMemory, TheProcessAndItsHelpersComeOffTheBudgetAndTheTableFitsBesideThem) {
  const std::uint64_t helper = helper_thread_bytes();
  const std::uint64_t base = process_base_bytes();
  // The main thread's objects are part of the base, beside the rest of the process.
  EXPECT_GT(base, sizeof(MainThread) + sizeof(Board) + sizeof(HistoryTables));
  const std::uint64_t smallest = 8192;
  struct Case {
    std::uint64_t budget;
    std::int64_t requested;
    std::int64_t threads;
  };
  const Case cases[] = {
      {350 * kMiB, 1, 1},
      {350 * kMiB, 2, 2},
      {350 * kMiB, 4, 4},
      {350 * kMiB, 0, 1},     // clamped up
      {350 * kMiB, -7, 1},
      {4096 * kMiB, 1000, 64},  // clamped down
      {5 * kMiB, 2, 1},       // not even the process fits: one thread and the smallest table
      {base + helper + smallest, 2, 2},  // one helper and the smallest table, exactly
      {base + helper + smallest - 1, 2, 1},
      {350 * kMiB, 64, static_cast<std::int64_t>((350 * kMiB - base - smallest) / helper) + 1},
      {350000000, 64, static_cast<std::int64_t>((350000000 - base - smallest) / helper) + 1},
  };
  for (const Case& c : cases) {
    const SearchMemoryPlan plan = plan_search_memory(c.budget, c.requested);
    EXPECT_EQ(plan.threads, c.threads) << c.budget << " " << c.requested;
    const std::uint64_t fixed = base + static_cast<std::uint64_t>(plan.threads - 1) * helper;
    if (fixed >= c.budget) continue;
    EXPECT_EQ(plan.table_budget, c.budget - fixed) << c.budget << " " << c.requested;
    const std::uint64_t in_use = fixed + table_bytes_for(plan.table_budget);
    EXPECT_LE(in_use, c.budget) << c.budget << " " << c.requested;
    EXPECT_EQ(plan.room_for_old_table, c.budget - in_use) << c.budget << " " << c.requested;
  }
  // One thread at the Gomocup limit keeps the table it always had.
  EXPECT_EQ(table_bytes_for(plan_search_memory(350000000, 1).table_budget), 256 * kMiB);
  // The table shrinks once the process and the helpers cross a power of two.
  EXPECT_EQ(table_bytes_for(plan_search_memory(256 * kMiB + 1 + base + 2 * helper, 3).table_budget), 256 * kMiB);
  EXPECT_EQ(table_bytes_for(plan_search_memory(256 * kMiB + 1 + base + 2 * helper, 4).table_budget), 128 * kMiB);
}

TEST(ThreadMemory, ABudgetOfNothingLeavesTheSmallestTableNotTheDefault) {
  const SearchMemoryPlan plan = plan_search_memory(1, 4);
  EXPECT_EQ(plan.threads, 1);
  EXPECT_EQ(table_bytes_for(plan.table_budget), std::uint64_t{kMinClusterCount} * sizeof(TTCluster));
}

}  // namespace
}  // namespace korvel
