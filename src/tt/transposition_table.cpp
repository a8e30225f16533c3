#include "tt/transposition_table.h"

#include <cstdlib>
#include <cstring>

namespace korvel {

constinit TranspositionTable global_transposition_table;

std::uint32_t cluster_count_for_budget(std::uint64_t budget_bytes) {
  if (budget_bytes == 0) return kDefaultClusterCount;
  std::uint32_t count = kMinClusterCount;
  while (count < kMaxClusterCount && count * kBudgetBytesPerCluster < budget_bytes) count *= 2;
  return count;
}

std::uint32_t cluster_count_within(std::uint64_t bytes) {
  std::uint32_t count = kMinClusterCount;
  while (count < kMaxClusterCount && 2 * std::uint64_t{count} * sizeof(TTCluster) <= bytes) count *= 2;
  return count;
}

ResizeResult TranspositionTable::resize(std::uint64_t budget_bytes) {
  const std::uint32_t wanted = cluster_count_for_budget(budget_bytes);
  if (wanted == cluster_count_) return {table_bytes(), false};

  // A size beyond what the machine can hold is cut down before anything is touched, and a size
  // the system then refuses is halved until it is granted.
  std::uint32_t count = std::min(wanted, cluster_count_within(platform::memory_request_limit()));
  if (count == cluster_count_) return {table_bytes(), true};

  release();
  platform::MemoryBlock block = platform::allocate_large_block(std::size_t{count} * sizeof(TTCluster));
  while (block.address == nullptr) {
    if (count == kMinClusterCount) std::_Exit(kTableAllocationFailureExitStatus);
    count /= 2;
    block = platform::allocate_large_block(std::size_t{count} * sizeof(TTCluster));
  }
  memory_ = block;
  table_ = static_cast<TTCluster*>(block.address);
  cluster_count_ = count;
  // The system hands out zeroed pages already. They are not written here: zeroing a few hundred
  // MiB takes a second, and managers send the size right before the first move, whose clock is
  // already running. They are committed in the background instead.
  platform::commit_in_background(memory_);
  return {table_bytes(), count != wanted};
}

void TranspositionTable::clear() {
  if (cluster_count_ != 0) std::memset(static_cast<void*>(table_), 0, table_bytes());
}

void TranspositionTable::release() {
  platform::release_large_block(memory_);
  memory_ = {};
  table_ = nullptr;
  cluster_count_ = 0;
}

}  // namespace korvel
