#include "tt/transposition_table.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace korvel {

constinit TranspositionTable global_transposition_table;

namespace {
constexpr auto kPendingPollInterval = std::chrono::milliseconds(1);
}  // namespace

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

ResizeResult TranspositionTable::resize(std::uint64_t budget_bytes, Commit commit, std::uint64_t room_for_old) {
  const std::uint32_t wanted = cluster_count_for_budget(budget_bytes);
  release_pending();
  if (wanted == cluster_count_) return {table_bytes(), false};

  // The old table goes first when the new one must be committed now, and when both together
  // would hold more than the caller allows; otherwise it serves until the new one is ready.
  const bool old_goes_first = commit == Commit::NOW || table_bytes() > room_for_old;
  // A size beyond what the machine can spare is cut down before anything is touched, and a size
  // the system then refuses is halved until it is granted. What can be spared is what is
  // available now, plus the old table's memory when that goes first.
  std::uint64_t available = platform::memory_request_limit();
  if (old_goes_first) available += std::min(table_bytes(), UINT64_MAX - available);
  std::uint32_t count = std::min(wanted, cluster_count_within(available));
  if (count == cluster_count_) return {table_bytes(), true};

  const bool had_table = cluster_count_ != 0;
  if (old_goes_first) release_active();
  // Large pages for a table committed in the background only where that cannot stall the
  // searching threads (see platform::large_pages_in_background).
  const bool large_pages = commit == Commit::NOW || platform::large_pages_in_background();
  platform::MemoryBlock block = platform::allocate_large_block(std::size_t{count} * sizeof(TTCluster), large_pages);
  while (block.address == nullptr) {
    if (count == kMinClusterCount) std::_Exit(kTableAllocationFailureExitStatus);
    count /= 2;
    block = platform::allocate_large_block(std::size_t{count} * sizeof(TTCluster), large_pages);
  }
  const ResizeResult result{std::uint64_t{count} * sizeof(TTCluster), count != wanted};
  if (commit == Commit::NOW || !had_table) {
    // The system hands out zeroed pages; committing them only spares the search the faults.
    platform::commit_now(block);
    activate(block, count);
  } else if (old_goes_first) {
    // The old table made room: the new one serves at once, without a commit that a move under
    // the clock would wait for.
    activate(block, count);
  } else {
    pending_.reset(new PendingTable{count, platform::BackgroundCommit::start(block)});
  }
  return result;
}

void TranspositionTable::activate(platform::MemoryBlock memory, std::uint32_t count) {
  memory_ = memory;
  table_ = static_cast<TTCluster*>(memory.address);
  cluster_count_ = count;
}

void TranspositionTable::adopt_pending() {
  if (pending_ == nullptr || !pending_->commit->done()) return;
  release_active();
  activate(pending_->commit->block(), pending_->cluster_count);
  pending_.reset();
}

void TranspositionTable::finish_pending() {
  if (pending_ == nullptr) return;
  while (!pending_->commit->done()) std::this_thread::sleep_for(kPendingPollInterval);
  adopt_pending();
}

void TranspositionTable::release_pending() {
  if (pending_ == nullptr) return;
  pending_->commit->abandon();
  pending_.reset();
}

void TranspositionTable::clear() {
  if (cluster_count_ != 0) std::memset(static_cast<void*>(table_), 0, table_bytes());
}

void TranspositionTable::release() {
  release_pending();
  release_active();
}

void TranspositionTable::release_active() {
  platform::release_large_block(memory_);
  memory_ = {};
  table_ = nullptr;
  cluster_count_ = 0;
}

}  // namespace korvel
