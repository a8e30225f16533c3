/*
 * Pins down the hash table from its sizing through probing, storing and ageing to resizing. A
 * key's low half picks a cluster of two slots and its upper half is what a slot remembers, so
 * probe returns either the slot holding the key or the one to overwrite, and the caller then saves
 * through that pointer. The fixture tests share the process-wide table and its running generation,
 * while the background and large-page tests build their own tables. A resize in the background
 * leaves the old table serving until a later new_search finds the new one committed, which is why
 * those tests poll with new_search.
 */
#include "tt/transposition_table.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace korvel {
namespace {

constexpr std::uint64_t kSmallestBudget = 1;  // gives the smallest table, 256 clusters
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A key whose upper half is `upper` and which falls into cluster `cluster` of a small table.
constexpr std::uint64_t make_key(std::uint32_t upper, std::uint32_t cluster) {
  // The low half is the cluster number as it stands, so it must stay below the table's cluster
  // count. Two keys with the same cluster and different upper halves compete for the same two
  // slots.
  return (std::uint64_t{upper} << 32) | cluster;
}

// The expected count is budget / 64 rounded up to a power of two, kept between 256 and 2^31. With
// 32-byte clusters the table then takes more than half of the budget and at most all of it, apart
// from the two limits: 5242880 / 64 = 81920 rounds up to 131072 clusters, which is 4 MiB. A budget
// of 0 is a special case that gives 2^22 clusters, not the minimum.
TEST(ClusterCountForBudget, FollowsTheSizingRule) {
  struct Case {
    std::uint64_t budget;
    std::uint32_t clusters;
  };
  const Case cases[] = {
      {0, 4194304},
      {1, 256},
      {16384, 256},
      {16385, 512},
      {5242880, 131072},            // the start-up default: a 4 MiB table
      {65536 * 1024ull, 1048576},   // HASH_SIZE 65536: 32 MiB of table
      {std::uint64_t{1} << 36, std::uint32_t{1} << 30},
      {(std::uint64_t{1} << 36) + 1, std::uint32_t{1} << 31},
      {std::numeric_limits<std::uint64_t>::max(), std::uint32_t{1} << 31},
  };
  for (const Case& c : cases) EXPECT_EQ(cluster_count_for_budget(c.budget), c.clusters) << c.budget;
}

// Here the argument is the room for the table itself, not a budget, so the count rounds down:
// 16384 bytes hold 512 clusters of 32 bytes, where a budget of 16384 gives 256. Below 8192 bytes
// the minimum of 256 wins although it does not fit.
TEST(ClusterCountWithin, TakesTheLargestPowerOfTwoThatFits) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t clusters;
  };
  const Case cases[] = {
      {0, 256},  // never below the smallest table
      {16383, 256},
      {16384, 512},
      {23 * kGiB, std::uint32_t{1} << 29},  // 16 GiB of a 23 GiB machine
      {32 * kGiB, std::uint32_t{1} << 30},
      {std::numeric_limits<std::uint64_t>::max(), std::uint32_t{1} << 31},
  };
  for (const Case& c : cases) EXPECT_EQ(cluster_count_within(c.bytes), c.clusters) << c.bytes;
}

class TranspositionTableTest : public ::testing::Test {
 protected:
  // Resizing to the count the table already has keeps its entries, so clear is needed to drop what
  // an earlier test stored. Neither call resets the generation, so tests compare with
  // table.generation() and not with fixed numbers.
  void SetUp() override {
    table.resize(kSmallestBudget);
    table.clear();
  }

  TranspositionTable& table = transposition_table();
};

TEST_F(TranspositionTableTest, EmptyTableReturnsSlotZeroNotFound) {
  auto expect_all_empty = [&] {
    for (std::uint32_t cluster = 0; cluster < table.cluster_count(); ++cluster) {
      const std::uint64_t key = make_key(0x9e3779b9u + cluster, cluster);
      // Starts as true so that the check fails if probe leaves the flag untouched on a miss.
      bool found = true;
      EXPECT_EQ(table.probe(key, found), &table.first_entry(key)->entry[0]);
      EXPECT_FALSE(found);
    }
  };
  expect_all_empty();

  // The uppers 7 and 8 fill both slots of every cluster, so the second pass of expect_all_empty
  // shows that clear reaches each slot and not just the first of a cluster.
  for (std::uint32_t cluster = 0; cluster < table.cluster_count(); ++cluster) {
    bool found = false;
    table.probe(make_key(7, cluster), found)->save(make_key(7, cluster), 1, 2, BOUND_LOWER, 10, 0x401);
    table.probe(make_key(8, cluster), found)->save(make_key(8, cluster), 1, 2, BOUND_LOWER, 10, 0x401);
  }
  const std::uint16_t generation = table.generation();
  table.clear();
  expect_all_empty();
  EXPECT_EQ(table.generation(), generation);
}

TEST_F(TranspositionTableTest, FindsStoredKeyInEitherSlot) {
  const std::uint64_t first = make_key(11, 5);
  const std::uint64_t second = make_key(12, 5);
  bool found = true;
  table.probe(first, found)->save(first, 100, 50, BOUND_EXACT, 9, 0x421);
  // Slot 0 holds another key and slot 1 is free, so the second key must get slot 1 without
  // displacing the first.
  TTEntry* slot1 = table.probe(second, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(slot1, &table.first_entry(second)->entry[1]);
  slot1->save(second, -100, -50, BOUND_UPPER, 3, 0x822);

  TTEntry* entry = table.probe(first, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(entry, &table.first_entry(first)->entry[0]);
  EXPECT_EQ(entry->value, 100);
  EXPECT_EQ(entry->move, 0x421u);
  entry = table.probe(second, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(entry, slot1);
  EXPECT_EQ(entry->depth(), 3 - TTEntry::kDepthOffset);
}

// A stored upper half of zero reads as a free slot. The second probe shows it: by depth and
// generation slot 0 (20 plus its generation) would outrank the empty slot 1, yet slot 0 comes
// back, still as not found.
TEST_F(TranspositionTableTest, KeyWithZeroUpperHalfIsNeverFound) {
  const std::uint64_t key = make_key(0, 9);
  bool found = true;
  TTEntry* entry = table.probe(key, found);
  entry->save(key, 77, 77, BOUND_EXACT, 20, 0x401);
  EXPECT_EQ(table.probe(key, found), entry);
  EXPECT_FALSE(found);
}

// The victim has the smaller depth8 + generation, and slot 0 loses ties. An older deep entry can
// therefore go before a newer shallow one: 10 + 0 is less than 5 + 8. The sum must not wrap at 16
// bits: in the last case 10 + 65528 = 65538 stays above 10, so slot 1 goes, while a wrapped sum of
// 2 would pick slot 0. Reading depth8 as unsigned would break the negative case, turning -1 + 8 =
// 7 into 263.
TEST_F(TranspositionTableTest, VictimIsTheSlotWithTheSmallerDepthPlusGeneration) {
  struct Case {
    const char* name;
    int depth8_0;
    std::uint16_t generation0;
    int depth8_1;
    std::uint16_t generation1;
    int victim;
  };
  const Case cases[] = {
      {"shallower slot 1", 10, 0, 5, 0, 1},
      {"shallower slot 0", 5, 0, 10, 0, 0},
      {"tie goes to slot 0", 7, 16, 7, 16, 0},
      {"older but deeper slot 0", 10, 0, 5, 8, 0},
      {"older slot 0 of equal depth", 10, 0, 10, 8, 0},
      {"negative depth field counts signed", -1, 8, 8, 0, 0},
      // Written just before and just after the generation wrapped: the newer one looks older.
      {"after the wrap", 10, 65528, 10, 0, 1},
  };
  const std::uint64_t probe_key = make_key(99, 3);
  TTCluster* cluster = table.first_entry(probe_key);
  for (const Case& c : cases) {
    // Both slots are written directly to get generations that new_search could not easily produce.
    // Their key halves are nonzero and differ from 99, so probe finds neither a hit nor a free
    // slot and has to choose a victim.
    cluster->entry[0] = {0x401, 1, 0, 0, c.generation0, BOUND_LOWER, static_cast<std::int8_t>(c.depth8_0)};
    cluster->entry[1] = {0x402, 2, 0, 0, c.generation1, BOUND_LOWER, static_cast<std::int8_t>(c.depth8_1)};
    bool found = true;
    EXPECT_EQ(table.probe(probe_key, found), &cluster->entry[c.victim]) << c.name;
    EXPECT_FALSE(found) << c.name;
  }
}

// A store under the same key is refused when it is not exact and its depth8 is at least 4 below
// the stored one: against 20, 16 is refused and 17 is written. Even a refused store records its
// move if it has one. A store without a move keeps the old move for the same key and clears it for
// another key, as that move belongs to a different position.
TEST_F(TranspositionTableTest, OrdinaryStoreRules) {
  constexpr std::uint32_t kOldMove = 0x401;
  constexpr std::uint32_t kNewMove = 0x823;
  constexpr int kStoredDepth8 = 20;
  struct Case {
    const char* name;
    bool same_key;
    Bound bound;
    int depth8;
    std::uint32_t move;
    bool overwrites;
    std::uint32_t expected_move;
  };
  const Case cases[] = {
      {"4 shallower same key keeps entry, records the move", true, BOUND_UPPER, kStoredDepth8 - 4, kNewMove, false,
       kNewMove},
      {"4 shallower same key without a move", true, BOUND_LOWER, kStoredDepth8 - 4, 0, false, kOldMove},
      {"static-eval store of depth8 0 is kept out", true, BOUND_NONE, 0, 0, false, kOldMove},
      {"3 shallower same key overwrites, keeps the move", true, BOUND_UPPER, kStoredDepth8 - 3, 0, true, kOldMove},
      {"exact overwrites a much deeper entry", true, BOUND_EXACT, 0, 0, true, kOldMove},
      {"other key without a move clears the move", false, BOUND_UPPER, 0, 0, true, 0},
      {"other key with a move", false, BOUND_LOWER, 0, kNewMove, true, kNewMove},
  };
  const std::uint64_t key = make_key(0x1234, 17);
  const std::uint64_t other_key = make_key(0x5678, 17);
  for (const Case& c : cases) {
    bool found = false;
    // The last case works in slot 1, because the case before it left the other key in slot 0. The
    // rules under test do not depend on the slot.
    TTEntry* entry = table.probe(key, found);
    *entry = {};
    entry->save(key, 300, 40, BOUND_LOWER, kStoredDepth8, kOldMove);
    const TTEntry before = *entry;
    // Moves the generation on between the two stores, so that the entry's generation tells whether
    // the second one was written.
    table.new_search();
    const std::uint64_t store_key = c.same_key ? key : other_key;
    entry->save(store_key, -5, 6, c.bound, c.depth8, c.move);

    EXPECT_EQ(entry->move, c.expected_move) << c.name;
    if (c.overwrites) {
      EXPECT_EQ(entry->key32, store_key >> 32) << c.name;
      EXPECT_EQ(entry->value, -5) << c.name;
      EXPECT_EQ(entry->eval, 6) << c.name;
      EXPECT_EQ(entry->bound, c.bound) << c.name;
      EXPECT_EQ(entry->depth8, c.depth8) << c.name;
      EXPECT_EQ(entry->generation, table.generation()) << c.name;
    } else {
      EXPECT_EQ(entry->key32, before.key32) << c.name;
      EXPECT_EQ(entry->value, before.value) << c.name;
      EXPECT_EQ(entry->eval, before.eval) << c.name;
      EXPECT_EQ(entry->bound, before.bound) << c.name;
      EXPECT_EQ(entry->depth8, before.depth8) << c.name;
      EXPECT_EQ(entry->generation, before.generation) << c.name;
    }
  }
}

TEST_F(TranspositionTableTest, DepthFieldIsCappedToTheSignedByte) {
  const std::uint64_t key = make_key(3, 1);
  bool found = false;
  TTEntry* entry = table.probe(key, found);
  entry->save(key, 0, 0, BOUND_LOWER, 127 + TTEntry::kDepthOffset, 0x401);
  EXPECT_EQ(entry->depth8, 127);
  // Cut down to a signed byte, 300 would become 44, so the cap has to come before the narrowing.
  entry->save(key, 0, 0, BOUND_EXACT, 300, 0x401);
  EXPECT_EQ(entry->depth8, 127);
}

// A proven result is stored as exact with depth8 = depth + 12, capped at 127: 114 gives 126 and
// 115 already reaches the cap. It carries no static eval, and it replaces even a deep exact entry,
// which the stored depth8 of 120 checks.
TEST_F(TranspositionTableTest, ProvenStore) {
  struct DepthCase {
    int depth;
    int depth8;
  };
  const DepthCase depths[] = {{0, 12}, {-6, 6}, {114, 126}, {115, 127}, {127, 127}, {1000, 127}};
  const std::uint64_t key = make_key(0xabcd, 40);
  bool found = false;
  TTEntry* entry = table.probe(key, found);
  for (const DepthCase& c : depths) {
    // An exact, deep entry of the same position is overwritten all the same; its move stays.
    *entry = {};
    entry->save(key, 10, 20, BOUND_EXACT, 120, 0x455);
    table.new_search();
    entry->save_proven(key, 31990, c.depth);
    EXPECT_EQ(entry->depth8, c.depth8) << c.depth;
    EXPECT_EQ(entry->move, 0x455u);
    EXPECT_EQ(entry->value, 31990);
    EXPECT_EQ(entry->eval, TTEntry::kNoValue);
    EXPECT_EQ(entry->bound, BOUND_EXACT);
    EXPECT_EQ(entry->generation, table.generation());
  }
  const std::uint64_t other_key = make_key(0xdcba, 40);
  // For another position the old move must not survive, since a proven store brings no move of its
  // own.
  entry->save_proven(other_key, -31990, 5);
  EXPECT_EQ(entry->key32, other_key >> 32);
  EXPECT_EQ(entry->move, 0u);
  EXPECT_EQ(entry->value, -31990);
}

// The generation has 16 bits and 8192 * 8 = 65536, so it returns to its start. The cast is needed
// because start + 8 is computed as an int and would not wrap by itself.
TEST_F(TranspositionTableTest, GenerationGrowsByEightAndWrapsAfter8192Searches) {
  const std::uint16_t start = table.generation();
  table.new_search();
  EXPECT_EQ(table.generation(), static_cast<std::uint16_t>(start + 8));
  for (int i = 1; i < 8192; ++i) table.new_search();
  EXPECT_EQ(table.generation(), start);
}

TEST_F(TranspositionTableTest, ResizeKeepsEntriesOnlyWhenTheCountStays) {
  const std::uint64_t key = make_key(21, 200);
  bool found = false;
  table.probe(key, found)->save(key, 1, 1, BOUND_EXACT, 8, 0x401);

  // A different budget than the fixture's but the same 256 clusters, so the table stays as it is.
  // One byte more doubles the count, and the entries are lost.
  const ResizeResult same = table.resize(16384);
  EXPECT_EQ(same.bytes, 8192u);
  EXPECT_FALSE(same.fell_back);
  table.probe(key, found);
  EXPECT_TRUE(found);

  const ResizeResult larger = table.resize(16385);
  EXPECT_EQ(larger.bytes, 16384u);
  EXPECT_FALSE(larger.fell_back);
  EXPECT_EQ(table.cluster_count(), 512u);
  table.probe(key, found);
  EXPECT_FALSE(found);
}

#ifdef __linux__
// Reads the process's current address-space size in bytes.
std::uint64_t address_space_bytes() {
  // The first field of statm is the total mapped size in pages, the quantity RLIMIT_AS restricts.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Exit codes of the child below, telling which check failed.
enum FallbackOutcome { FALLBACK_OK = 0, NO_FALLBACK_REPORTED = 10, WRONG_SIZE = 11, TABLE_UNUSABLE = 12 };

// Runs in a child process, since the lowered limit would otherwise stay in force for the tests
// that follow. It reports through its exit code and leaves by _Exit, which skips destructors and
// exit handlers.
[[noreturn]] void resize_under_address_space_limit() {
  constexpr std::uint64_t kHeadroom = 384ull << 20;  // room for a 256 MiB table, not 512
  // The limit covers the whole address space, so it is set relative to what the process has
  // already mapped.
  const rlimit limit{address_space_bytes() + kHeadroom, RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &limit);
  TranspositionTable& table = transposition_table();
  const ResizeResult result = table.resize(8 * kGiB);  // asks for a 4 GiB table
  if (!result.fell_back) std::_Exit(NO_FALLBACK_REPORTED);
  // Between 96 and 384 MiB lie two power-of-two sizes, 128 and 256 MiB. Either passes, as other
  // mappings may use part of the same headroom.
  if (result.bytes != table.table_bytes() || result.bytes >= kHeadroom || result.bytes < kHeadroom / 4)
    std::_Exit(WRONG_SIZE);
  // The last cluster is used so that the far end of the table is written and read back, not just
  // its start.
  const std::uint64_t key = make_key(5, table.cluster_count() - 1);
  bool found = false;
  table.probe(key, found)->save(key, 1, 1, BOUND_EXACT, 8, 0x401);
  table.probe(key, found);
  std::_Exit(found ? FALLBACK_OK : TABLE_UNUSABLE);
}

TEST(TranspositionTableDeathTest, SizeTheSystemRefusesFallsBackToTheLargestThatFits) {
  EXPECT_EXIT(resize_under_address_space_limit(), ::testing::ExitedWithCode(FALLBACK_OK), "");
}
#endif

TEST(TranspositionTableBackground, OldTableServesUntilTheNewOneIsCommitted) {
  TranspositionTable table;
  table.resize(1 << 20);  // committed at once
  const std::uint32_t old_count = table.cluster_count();
  const std::uint32_t new_count = cluster_count_for_budget(std::uint64_t{16} << 20);
  bool found = false;
  const std::uint64_t key = 0x1234'5678'9abc'def0ull;
  table.probe(key, found)->save(key, 100, 50, BOUND_EXACT, 10, 0x405);

  // A larger table, then another one before the first has taken over: the first is abandoned.
  table.resize(std::uint64_t{8} << 20, TranspositionTable::Commit::IN_BACKGROUND);
  // The result describes the table being prepared, here 2^18 clusters or 8 MiB, while
  // cluster_count and probe still refer to the old table of 2^14 clusters.
  const ResizeResult result = table.resize(std::uint64_t{16} << 20, TranspositionTable::Commit::IN_BACKGROUND);
  EXPECT_EQ(result.bytes, std::uint64_t{new_count} * sizeof(TTCluster));
  EXPECT_FALSE(result.fell_back);
  EXPECT_EQ(table.cluster_count(), old_count);  // still the old one, entries intact
  EXPECT_EQ(table.probe(key, found)->move, 0x405u);
  EXPECT_TRUE(found);

  // Searches start until the commit is done; then the new, empty table takes over.
  for (int i = 0; i < 2000 && table.cluster_count() == old_count; ++i) {
    table.new_search();
    if (table.cluster_count() == old_count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(table.cluster_count(), new_count);
  table.probe(key, found);
  EXPECT_FALSE(found);
}

// Under a memory budget the old table may stay beside the new one only when the caller has room
// for it; otherwise it is given back first and the new one, empty, serves at once.
TEST(TranspositionTableBackground, AnOldTableWithoutRoomGoesBeforeTheNewOneIsAllocated) {
  struct Case {
    std::uint64_t old_budget, new_budget;
  };
  const Case cases[] = {{std::uint64_t{8} << 20, std::uint64_t{1} << 20},  // shrinking
                        {std::uint64_t{1} << 20, std::uint64_t{8} << 20}};  // growing
  for (const Case& c : cases) {
    TranspositionTable table;
    table.resize(c.old_budget);
    const std::uint64_t old_bytes = table.table_bytes();
    bool found = false;
    const std::uint64_t key = 0x1234'5678'9abc'def0ull;
    table.probe(key, found)->save(key, 100, 50, BOUND_EXACT, 10, 0x405);

    // The last argument is the room in bytes for keeping the old table, and one byte too few is
    // enough to have it released first. The new table then serves without a new_search, so the
    // result's bytes and table_bytes agree at once.
    const ResizeResult result = table.resize(c.new_budget, TranspositionTable::Commit::IN_BACKGROUND, old_bytes - 1);
    EXPECT_EQ(table.cluster_count(), cluster_count_for_budget(c.new_budget)) << c.new_budget;
    EXPECT_EQ(result.bytes, table.table_bytes());
    table.probe(key, found);
    EXPECT_FALSE(found);
    table.probe(key, found)->save(key, 100, 50, BOUND_EXACT, 10, 0x405);
    table.new_search();  // nothing pending takes over
    EXPECT_EQ(table.probe(key, found)->move, 0x405u) << c.new_budget;

    // With room for it the old table serves on until the new one is committed.
    const std::uint32_t count = table.cluster_count();
    // Room for exactly the old table's size is enough to keep it. No new_search follows, so the
    // table goes out of scope with the new one still pending and its destructor has to cope with
    // that.
    table.resize(c.old_budget, TranspositionTable::Commit::IN_BACKGROUND, table.table_bytes());
    EXPECT_EQ(table.cluster_count(), count) << c.new_budget;
    // The comparison comes first so that probe has set found before it is read.
    EXPECT_TRUE(table.probe(key, found) != nullptr && found);
  }
}

// Large pages wherever the system allows them: a table committed at once always asks, one committed
// in the background only where that cannot stall the search (on Windows, every INFO-sized table).
TEST(TranspositionTableLargePages, AskedForAsThePlatformAllows) {
  const bool available = platform::acquire_large_pages() > 0;
  TranspositionTable table;
  table.resize(std::uint64_t{16} << 20);
  EXPECT_EQ(table.on_large_pages(), available);
  table.resize(std::uint64_t{32} << 20, TranspositionTable::Commit::IN_BACKGROUND);
  // A 32 MiB budget gives a 16 MiB table, and the loop waits for that size to take over from the
  // first table's 8 MiB.
  for (int i = 0; i < 2000 && table.table_bytes() != (std::uint64_t{16} << 20); ++i) {
    table.new_search();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Stops the test here if the switch did not happen, because on_large_pages would then still
  // describe the old table.
  ASSERT_EQ(table.table_bytes(), std::uint64_t{16} << 20);
  EXPECT_EQ(table.on_large_pages(), available && platform::large_pages_in_background());
}

}  // namespace
}  // namespace korvel
