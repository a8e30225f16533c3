#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/memory.h"
#include "platform/relaxed_load.h"

namespace korvel {

enum Bound : std::uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

// One search result, 16 bytes:
//
//   byte  0      4      8     10     12      14     15
//         | move | key32| value| eval | gener.| bound| depth8|
//
// key32 is the upper half of the position key (the lower half chose the cluster); 0 marks an
// empty slot, so zeroed memory is an empty table. depth8 is the search depth + 6, so that the
// tactical search's depths down to -6 fit. Scores of won and lost positions arrive already made
// independent of the ply by the search.
//
// Entries are shared by all search threads without a lock. A reader may see a half-written entry;
// that is harmless because every use checks key32 again, accepts only scores in range and plays
// a stored move only when it is legal in the position at hand. The search touches entries only
// through the methods below (the race is confined to them, and the thread sanitizer is told so),
// and each read method reads its field exactly once, so that what a caller checks is what it
// uses.
struct TTEntry {
  static constexpr int kNoValue = 32002;   // `value` or `eval` absent
  static constexpr int kDepthOffset = 6;   // depth8 = depth + kDepthOffset

  std::uint32_t move;
  std::uint32_t key32;
  std::int16_t value;
  std::int16_t eval;
  std::uint16_t generation;
  std::uint8_t bound;
  std::int8_t depth8;

  int depth() const { return load(depth8) - kDepthOffset; }
  std::uint32_t read_move() const { return load(move); }
  int read_value() const { return load(value); }
  int read_eval() const { return load(eval); }
  std::uint8_t read_bound() const { return load(bound); }

  // The ordinary store, on the entry that probe() returned for `key`. A non-zero move is always
  // recorded. An entry of the same position is kept when the new result is not exact and at
  // least kSameKeyDepthMargin shallower; otherwise everything is overwritten, and a store for a
  // different position without a move also drops the old position's move.
  inline void save(std::uint64_t key, int value, int eval, Bound bound, int depth8, std::uint32_t move);

  // Stores a proven win or loss unconditionally, as exact and six plies deeper than the node
  // (within the field's range): a proof outranks any search result. The move of the same
  // position is kept.
  inline void save_proven(std::uint64_t key, int value, int depth);

  // Takes the slot for a position met for the first time, with its static evaluation and a first
  // bound (BOUND_NONE: only the evaluation): no move, depth 0.
  inline void save_first(std::uint64_t key, int value, int eval, Bound bound);

 private:
  template <typename T>
  static T load(const T& field) {
    return platform::relaxed_load(field);
  }

  static constexpr int kSameKeyDepthMargin = 4;
  static constexpr int kProvenDepthBonus = 12;
  static std::int8_t fit_depth8(int depth8);
};

// Two entries share a cluster so that one probe can choose which to replace; two clusters fill a
// 64-byte cache line.
struct alignas(32) TTCluster {
  TTEntry entry[2];
};

static_assert(sizeof(TTEntry) == 16);
static_assert(sizeof(TTCluster) == 32);

// What a resize achieved, so that the caller can tell the user when the machine fell short.
struct ResizeResult {
  std::uint64_t bytes;  // table size in effect now: cluster count × 32
  bool fell_back;       // the budget asked for more than could be obtained
};

inline constexpr std::uint32_t kMinClusterCount = 1u << 8;        // 8 KiB
inline constexpr std::uint32_t kMaxClusterCount = 1u << 31;       // 64 GiB
inline constexpr std::uint32_t kDefaultClusterCount = 1u << 22;   // 128 MiB, for a budget of 0
inline constexpr std::uint64_t kBudgetBytesPerCluster = 64;       // the table takes half its budget
// Even an 8 KiB table cannot be had: nothing is left to run a search with.
inline constexpr int kTableAllocationFailureExitStatus = 1;

// The cluster count a byte budget asks for: kDefaultClusterCount for 0, otherwise the smallest
// power of two from 256 to 2^31 with count × 64 ≥ budget, so the table takes half of the
// smallest power of two that holds the budget.
std::uint32_t cluster_count_for_budget(std::uint64_t budget_bytes);

// The largest power-of-two cluster count (at least kMinClusterCount) whose table fits in `bytes`.
std::uint32_t cluster_count_within(std::uint64_t bytes);

// The process-wide hash table of search results. Probe and store take no lock and allocate
// nothing; resize and clear must not run while a search reads the table (clear may, losing
// entries).
class TranspositionTable {
 public:
  constexpr TranspositionTable() = default;
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;
  ~TranspositionTable() { release(); }

  // How a new table's pages get committed: before resize returns, or on a background thread
  // while searches go on with the old table (the new one takes over at the first search that
  // starts after its pages are in). Managers send the size right before the first move, whose
  // clock is already running, and committing a few hundred MiB can take a second.
  enum class Commit { NOW, IN_BACKGROUND };

  // Sizes the table for a byte budget. When the count is unchanged the entries stay; otherwise
  // the memory is replaced by fresh zeroed memory. A size the machine cannot provide gives the
  // largest power-of-two size that it can, reported in the result.
  // `room_for_old` is what the old table may still take up while the new one is committed in the
  // background. An old table larger than that is given back before the new one is allocated, and
  // the new one then serves at once, its pages coming in as the search first touches them (the
  // system hands them out zeroed: an empty table).
  ResizeResult resize(std::uint64_t budget_bytes, Commit commit = Commit::NOW,
                      std::uint64_t room_for_old = UINT64_MAX);

  // Zeroes every cluster; the generation stays.
  void clear();

  // Starts a new age: entries of earlier searches become cheaper to replace. A table committed in
  // the background takes over here once it is ready; no search may be running.
  void new_search() {
    if (pending_ != nullptr && pending_->commit->done()) adopt_pending();
    generation_ = static_cast<std::uint16_t>(generation_ + kGenerationStep);
  }

  // Makes a table committed in the background the active one, once its commit has finished.
  void adopt_pending();
  // Waits for a table being committed in the background and makes it the active one, so that a
  // search that has no clock to protect always runs with the size last asked for.
  void finish_pending();

  // Returns the key's entry with found = true, or with found = false the slot a store must use:
  // an empty one, else the one whose depth8 + generation is lower (slot 0 on a tie).
  TTEntry* probe(std::uint64_t key, bool& found) const {
    TTEntry* const entries = first_entry(key)->entry;
    const auto key32 = static_cast<std::uint32_t>(key >> 32);
    for (int slot = 0; slot < 2; ++slot) {
      if (entries[slot].key32 == 0 || entries[slot].key32 == key32) {
        found = entries[slot].key32 != 0;
        return &entries[slot];
      }
    }
    found = false;
    return replacement_worth(entries[0]) > replacement_worth(entries[1]) ? &entries[1] : &entries[0];
  }

  TTCluster* first_entry(std::uint64_t key) const { return table_ + (key & (cluster_count_ - 1)); }

  // Loads the key's cluster into every cache level ahead of the probe that will follow.
  void prefetch(std::uint64_t key) const { __builtin_prefetch(first_entry(key), 0, 3); }

  // Gives the memory back; the table is then unsized.
  void release();

  std::uint16_t generation() const { return generation_; }
  std::uint32_t cluster_count() const { return cluster_count_; }
  std::uint64_t table_bytes() const { return std::uint64_t{cluster_count_} * sizeof(TTCluster); }
  // Whether the active table was allocated on large pages.
  bool on_large_pages() const { return memory_.large_pages; }

 private:
  static constexpr int kGenerationStep = 8;

  static int replacement_worth(const TTEntry& entry) { return entry.depth8 + entry.generation; }

  struct PendingTable {
    std::uint32_t cluster_count;
    std::shared_ptr<platform::BackgroundCommit> commit;
  };

  void activate(platform::MemoryBlock memory, std::uint32_t count);
  void release_pending();
  void release_active();

  std::uint32_t cluster_count_ = 0;
  TTCluster* table_ = nullptr;
  platform::MemoryBlock memory_{};
  std::unique_ptr<PendingTable> pending_;
  std::uint16_t generation_ = 0;
};

extern constinit TranspositionTable global_transposition_table;

inline TranspositionTable& transposition_table() { return global_transposition_table; }

inline std::int8_t TTEntry::fit_depth8(int depth8) {
  return static_cast<std::int8_t>(std::clamp(depth8, -128, 127));
}

inline void TTEntry::save(std::uint64_t key, int value, int eval, Bound bound, int depth8, std::uint32_t move) {
  const auto key32 = static_cast<std::uint32_t>(key >> 32);
  const std::int8_t new_depth8 = fit_depth8(depth8);
  if (move != 0) this->move = move;
  if (this->key32 != key32) {
    if (move == 0) this->move = 0;
  } else if (bound != BOUND_EXACT && this->depth8 - kSameKeyDepthMargin >= new_depth8) {
    return;
  }
  this->key32 = key32;
  this->value = static_cast<std::int16_t>(value);
  this->eval = static_cast<std::int16_t>(eval);
  this->bound = bound;
  this->depth8 = new_depth8;
  this->generation = transposition_table().generation();
}

inline void TTEntry::save_proven(std::uint64_t key, int value, int depth) {
  const auto key32 = static_cast<std::uint32_t>(key >> 32);
  if (this->key32 != key32) move = 0;
  this->key32 = key32;
  this->value = static_cast<std::int16_t>(value);
  eval = kNoValue;
  generation = transposition_table().generation();
  bound = BOUND_EXACT;
  depth8 = fit_depth8(depth + kProvenDepthBonus);
}

inline void TTEntry::save_first(std::uint64_t key, int value, int eval, Bound bound) {
  move = 0;  // the slot belonged to another position
  key32 = static_cast<std::uint32_t>(key >> 32);
  this->value = static_cast<std::int16_t>(value);
  this->eval = static_cast<std::int16_t>(eval);
  generation = transposition_table().generation();
  this->bound = bound;
  depth8 = 0;
}

}  // namespace korvel
