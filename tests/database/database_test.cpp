/*
 * Checks the in-memory side of the database: which of two results for one position survives, and
 * how merging and lookup behave on sorted records with distinct keys. The choice between two
 * records is tested alone with a table, then through Database, where merge inserts a new key or
 * settles a repeated one, and query finds a result by key. The later tests compare the stored set
 * with a brute-force model and run lookups beside a merging thread. No test here calls load or
 * save.
 */
#include "database/database.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "database/record_test_util.h"

namespace korvel {
namespace {

using test::Bytes;
using test::bytes_of;
using test::moves_of;

// A record of some fixed position carrying the given result.
DbRecord result_record(std::uint8_t label, std::int16_t score, std::uint16_t depth) {
  // The stones are the same on each call, so all these records share one key and collide when
  // merged.
  DbRecord record = make_db_record(moves_of({{7, 7}, {8, 6}}), 15, 15);
  record.set_label(label);
  record.set_score(score);
  record.set_depth(depth);
  return record;
}

TEST(MergeRecords, KeepsProofsThenMagnitudeThenDepth) {
  struct Case {
    const char* name;
    DbRecord stored;
    DbRecord incoming;
    bool takes_incoming;
  };
  // A value holds a label byte, then score and depth in two bytes each; these two records stop
  // after the label or have no value at all.
  const DbRecord label_only(bytes_of({0, 15, 15}), bytes_of({'w'}));
  const DbRecord no_value(bytes_of({0, 15, 15}), Bytes{});
  // A proof with a larger score magnitude wins whatever its depth: 31995 at depth 1 beats 31990 at
  // depth 5. Equal magnitudes keep the stored record, even against depth 9. Unproven results need
  // a strictly greater depth. The -32768 row needs arithmetic wider than 16 bits, since 32768 does
  // not fit there.
  const Case cases[] = {
      {"larger win", result_record('w', 31990, 5), result_record('w', 31995, 1), true},
      {"smaller loss", result_record('w', 31990, 5), result_record('l', -31980, 9), false},
      {"deeper unproven", result_record('w', 31990, 5), result_record(255, 0, 30), false},
      {"equal depth", result_record(255, 10, 8), result_record(255, 50, 8), false},
      {"one deeper", result_record(255, 10, 8), result_record(255, 50, 9), true},
      {"loss over searched", result_record(255, 10, 20), result_record('l', -31980, 1), true},
      {"equal magnitude", result_record('l', -31995, 3), result_record('w', 31995, 9), false},
      {"magnitude of -32768", result_record('w', 32767, 3), result_record('l', -32768, 1), true},
      {"short stored value scores 0", label_only, result_record('w', 5, 0), true},
      {"empty new value has depth 0", result_record(0, 0, 3), no_value, false},
  };
  for (const Case& c : cases) {
    const DbRecord& chosen = merge_records(c.stored, c.incoming);
    // Comparing addresses shows which argument came back; a returned copy would match neither.
    EXPECT_EQ(&chosen, c.takes_incoming ? &c.incoming : &c.stored) << c.name;
  }
}

TEST(Database, MergeInsertsIntoAnEmptyDatabase) {
  Database database("");
  EXPECT_EQ(database.count(), 0u);
  EXPECT_FALSE(database.dirty());
  database.merge(result_record('w', 31990, 12));
  EXPECT_EQ(database.count(), 1u);
  EXPECT_TRUE(database.dirty());
  const DbResult found = database.query(make_db_record(moves_of({{7, 7}, {8, 6}}), 15, 15));
  EXPECT_EQ(found.label, 'w');
  EXPECT_EQ(found.score, 31990);
  EXPECT_EQ(found.depth, 12);
}

TEST(Database, MergeReplacesOnlyByTheBetterResult) {
  Database database("");
  database.merge(result_record(255, 10, 8));
  database.merge(result_record(255, 20, 8));
  // The second merge had equal depth, so score 10 stays. The query's own zero label, score and
  // depth play no part in the lookup.
  EXPECT_EQ(database.query(result_record(0, 0, 0)).score, 10);
  database.merge(result_record(255, 30, 9));
  database.merge(result_record('l', -31980, 1));
  EXPECT_EQ(database.count(), 1u);
  const DbResult found = database.query(result_record(0, 0, 0));
  EXPECT_EQ(found.label, 'l');
  EXPECT_EQ(found.score, -31980);
  EXPECT_EQ(found.depth, 1);
}

TEST(Database, FindsAPositionStoredUnderAnotherImage) {
  Database database("");
  // The same position rotated by a quarter turn on a 15 x 15 board: (x, y) -> (y, 14 - x).
  DbRecord stored = make_db_record(moves_of({{2, 3}, {9, 4}, {5, 11}}), 15, 15);
  stored.set_label(255);
  stored.set_depth(7);
  database.merge(stored);
  EXPECT_EQ(database.query(make_db_record(moves_of({{3, 12}, {4, 5}, {11, 9}}), 15, 15)).depth, 7);
  // Mirrored columns, built without canonical form: merge canonicalises it.
  DbRecord raw(bytes_of({0, 15, 15, 3, 12, 11, 9, 4, 5}), bytes_of({'w', 1, 0, 2, 0}));
  // The key holds the rotated stones with moves one and three, (3,12) and (11,9), before move two,
  // (4,5). The win replaces the searched result although its depth is 2 against 7.
  database.merge(raw);
  EXPECT_EQ(database.count(), 1u);
  EXPECT_EQ(database.query(stored).label, 'w');
}

TEST(Database, QueryOfAnAbsentPositionAnswersZero) {
  Database database("");
  database.merge(result_record('w', 31990, 12));
  // The lone stone's key sorts just before the stored one, so a search that skipped the final
  // equality check would return the win. The last key differs only in board size.
  for (const DbRecord& absent : {make_db_record({}, 15, 15), make_db_record(moves_of({{7, 7}}), 15, 15),
                                 make_db_record(moves_of({{7, 7}, {8, 6}}), 15, 16)}) {
    const DbResult found = database.query(absent);
    EXPECT_EQ(found.label, 0);
    EXPECT_EQ(found.score, 0);
    EXPECT_EQ(found.depth, 0);
  }
}

TEST(Database, KeepsRecordsSortedAndFindsEveryOne) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> coordinate(0, 14);
  std::uniform_int_distribution<int> stone_count(0, 6);
  Database database("");
  std::vector<DbRecord> merged;
  for (int i = 0; i < 300; ++i) {
    std::vector<Move> moves;
    for (int n = stone_count(rng); n > 0; --n) moves.push_back(make_point(coordinate(rng), coordinate(rng)));
    DbRecord record = make_db_record(moves, 15, 15);
    record.set_label(255);
    record.set_depth(static_cast<std::uint16_t>(i + 1));  // later merges are deeper and win
    database.merge(record);
    merged.push_back(record);
  }
  const std::vector<DbRecord> stored = database.records();
  // Finds the first neighbours that are not strictly ascending, so one pass catches both wrong
  // order and repeated keys.
  EXPECT_TRUE(std::adjacent_find(stored.begin(), stored.end(), [](const DbRecord& a, const DbRecord& b) {
                return !key_less(a, b);
              }) == stored.end());
  std::vector<DbRecord> distinct = merged;
  std::stable_sort(distinct.begin(), distinct.end(), key_less);
  distinct.erase(std::unique(distinct.begin(), distinct.end(),
                             [](const DbRecord& a, const DbRecord& b) { return !key_less(a, b); }),
                 distinct.end());
  EXPECT_EQ(database.count(), distinct.size());
  // Duplicates are expected, the empty board among them, so the right depth is the greatest one
  // merged under an equal key.
  for (const DbRecord& record : merged) {
    std::uint16_t deepest = 0;
    for (const DbRecord& other : merged) {
      if (compare_keys(record, other) == 0) deepest = std::max(deepest, other.depth());
    }
    EXPECT_EQ(database.query(record).depth, deepest);
  }
}

TEST(Database, LookupsMayRunWhileAnotherThreadMerges) {
  Database database("");
  std::vector<DbRecord> records;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      for (int x2 = 0; x2 < 10; ++x2) {
        DbRecord record = make_db_record(moves_of({{x2, 0}, {x, y}, {x2, 19}}), 20, 20);
        // An absent position answers depth 0, so depth 1 proves that a record was found.
        record.set_depth(1);
        records.push_back(record);
      }
    }
  }
  std::atomic<bool> done = false;
  std::thread merger([&] {
    for (const DbRecord& record : records) database.merge(record);
    done = true;
  });
  // Every insertion may reallocate the vector that these lookups walk.
  while (!done) {
    // Results are ignored here because a record may not be merged yet. The stride of 97 spreads 42
    // lookups over the 4000 records in a full pass.
    for (std::size_t i = 0; i < records.size() && !done; i += 97) database.query(records[i]);
  }
  // Only after the join must every record be present.
  merger.join();
  for (const DbRecord& record : records) EXPECT_EQ(database.query(record).depth, 1);
}

}  // namespace
}  // namespace korvel
