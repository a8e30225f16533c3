#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/database.h"
#include "database/record_test_util.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::bytes_of;
using test::moves_of;

Bytes le(std::uint32_t number, int width) {
  Bytes bytes;
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
  return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes bytes_of_record(const DbRecord& record) { return Bytes(record.bytes().begin(), record.bytes().end()); }

DbRecord searched(std::initializer_list<std::pair<int, int>> stones, std::uint16_t depth) {
  DbRecord record = make_db_record(moves_of(stones), 15, 15);
  record.set_label(kLabelSearched);
  record.set_depth(depth);
  return record;
}

// A fresh directory per test, removed afterwards; the random part keeps concurrent runs apart.
class DatabaseFile : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    directory_ = fs::temp_directory_path() /
                 ("korvel_db_" + std::string(info->name()) + "_" + std::to_string(std::random_device{}()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    path_ = (directory_ / "positions.db").string();
  }
  void TearDown() override { fs::remove_all(directory_); }

  static void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string backup() const { return path_ + ".bak"; }
  std::string temporary() const { return path_ + ".tmp"; }

  fs::path directory_;
  std::string path_;
};

TEST_F(DatabaseFile, SaveWritesCountAndSortedRecordsAndLoadReadsThemBack) {
  const DbRecord later = searched({{7, 7}, {8, 6}}, 3);
  const DbRecord earlier = searched({{7, 7}}, 9);
  {
    Database database(path_);
    EXPECT_FALSE(database.load());  // no file yet
    database.merge(later);
    database.merge(earlier);
    EXPECT_TRUE(database.save());
    EXPECT_FALSE(database.dirty());
  }
  EXPECT_EQ(read_file(path_), concat({le(2, 4), bytes_of_record(earlier), bytes_of_record(later)}));
  EXPECT_EQ(bytes_of_record(earlier),
            bytes_of({0x05, 0, 0, 15, 15, 7, 7, 0x05, 0, 255, 0, 0, 9, 0}));
  EXPECT_FALSE(fs::exists(backup()));  // the first save has nothing to back up
  EXPECT_FALSE(fs::exists(temporary()));

  Database reopened(path_);
  EXPECT_TRUE(reopened.load());
  EXPECT_FALSE(reopened.dirty());
  EXPECT_EQ(reopened.records(), (std::vector<DbRecord>{earlier, later}));
}

// After a load the same holds: see the damaged-file table, which saves after every load.
TEST_F(DatabaseFile, SaveWithoutChangesCreatesNoFile) {
  Database fresh(path_);
  EXPECT_TRUE(fresh.save());
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(DatabaseFile, EachSaveKeepsThePreviousFileAsBackup) {
  Database database(path_);
  database.merge(searched({{7, 7}}, 4));
  ASSERT_TRUE(database.save());
  const Bytes first = read_file(path_);

  database.merge(searched({{7, 7}, {8, 8}}, 4));
  ASSERT_TRUE(database.save());
  const Bytes second = read_file(path_);
  EXPECT_EQ(read_file(backup()), first);

  database.merge(searched({{7, 7}}, 2));  // the stored record stays, but the database is dirty
  EXPECT_EQ(database.count(), 2u);
  EXPECT_TRUE(database.dirty());
  ASSERT_TRUE(database.save());
  EXPECT_EQ(read_file(path_), second);
  EXPECT_EQ(read_file(backup()), second);  // the older backup was replaced
}

TEST_F(DatabaseFile, DestructionWritesChangedRecords) {
  {
    Database database(path_);
    database.merge(searched({{3, 4}}, 6));
  }
  Database reopened(path_);
  EXPECT_TRUE(reopened.load());
  EXPECT_EQ(reopened.query(searched({{3, 4}}, 0)).depth, 6);
}

TEST_F(DatabaseFile, FailedSavesKeepTheOldFilesAndStayDirty) {
  const Bytes old_file = concat({le(1, 4), bytes_of_record(searched({{7, 7}}, 4))});
  const Bytes old_backup = concat({le(0, 4)});
  struct Case {
    const char* name;
    std::string blocker;  // made a non-empty directory so that one step fails
  };
  const Case cases[] = {
      {"temporary file cannot be created", temporary()},
      {"old backup cannot be removed", backup()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path_, old_file);
    fs::remove_all(backup());
    fs::remove_all(temporary());
    if (c.blocker != backup()) write_file(backup(), old_backup);
    fs::create_directories(fs::path(c.blocker) / "occupied");

    Database database(path_);
    ASSERT_TRUE(database.load());
    database.merge(searched({{2, 2}}, 1));
    EXPECT_FALSE(database.save());
    EXPECT_TRUE(database.dirty());
    EXPECT_EQ(read_file(path_), old_file);
    if (c.blocker != backup()) {
      EXPECT_EQ(read_file(backup()), old_backup);
    }
    if (c.blocker != temporary()) {
      EXPECT_FALSE(fs::exists(temporary()));
    }

    fs::remove_all(c.blocker);
    EXPECT_TRUE(database.save());  // the next occasion succeeds
    EXPECT_EQ(read_file(backup()), old_file);
    EXPECT_EQ(database.count(), 2u);
  }
}

TEST_F(DatabaseFile, SaveRefusesAnEmptyPathAMissingDirectoryAndUnsortedRecords) {
  Database unnamed("");
  unnamed.merge(searched({{1, 1}}, 1));
  EXPECT_FALSE(unnamed.save());
  EXPECT_TRUE(unnamed.dirty());

  Database nowhere((directory_ / "missing" / "positions.db").string());
  nowhere.merge(searched({{1, 1}}, 1));
  EXPECT_FALSE(nowhere.save());
  EXPECT_TRUE(nowhere.dirty());

  // Out of key order, as only a foreign file could be: it loads, but is never overwritten.
  const Bytes unsorted = concat({le(2, 4), bytes_of_record(searched({{7, 7}, {8, 8}}, 1)),
                                 bytes_of_record(searched({{7, 7}}, 1))});
  write_file(path_, unsorted);
  Database database(path_);
  EXPECT_TRUE(database.load());
  EXPECT_EQ(database.count(), 2u);
  database.merge(searched({{2, 2}}, 1));
  EXPECT_FALSE(database.save());
  EXPECT_EQ(read_file(path_), unsorted);
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(DatabaseFile, LoadReplacesTheRecordsOnlyWhenTheFileOpens) {
  Database database(path_);
  database.merge(searched({{1, 1}}, 1));
  EXPECT_FALSE(database.load());  // no file: nothing changes
  EXPECT_EQ(database.count(), 1u);
  EXPECT_TRUE(database.dirty());

  write_file(path_, bytes_of({0, 0, 0, 0}));  // a database without records
  EXPECT_TRUE(database.load());
  EXPECT_EQ(database.count(), 0u);
  EXPECT_FALSE(database.dirty());
}

// Every load leaves the database clean, so the save after it must not touch the file.
TEST_F(DatabaseFile, DamagedFilesKeepTheCompleteRecordsAndNeverWriteBack) {
  const DbRecord one = searched({{7, 7}}, 4);
  const DbRecord two = searched({{7, 7}, {8, 8}}, 5);
  const DbRecord empty_fields(Bytes{}, Bytes{});
  // Longer than anything a board produces; the value tail is carried along unread.
  const DbRecord long_record(Bytes(2001, 9), Bytes(1500, 7));
  struct Case {
    const char* name;
    Bytes file;
    bool complete;
    std::vector<DbRecord> records;
  };
  const Case cases[] = {
      {"empty file", {}, false, {}},
      {"count cut short", bytes_of({1, 0, 0}), false, {}},
      {"no records", le(0, 4), true, {}},
      {"count beyond the records", concat({le(2, 4), bytes_of_record(one)}), false, {one}},
      {"absurd count", concat({le(0xffffffff, 4), bytes_of_record(one), bytes_of_record(two)}), false, {one, two}},
      {"key length cut short", concat({le(1, 4), bytes_of({7})}), false, {}},
      {"key past the end", concat({le(1, 4), le(0xffff, 2), Bytes(10, 1)}), false, {}},
      {"value length missing", concat({le(2, 4), bytes_of_record(one), le(3, 2), bytes_of({0, 15, 15})}), false, {one}},
      {"value past the end", concat({le(1, 4), le(3, 2), bytes_of({0, 15, 15}), le(0xffff, 2), bytes_of({1, 2})}), false, {}},
      {"empty key and value", concat({le(1, 4), le(0, 2), le(0, 2)}), true, {empty_fields}},
      {"long record", concat({le(1, 4), bytes_of_record(long_record)}), true, {long_record}},
      {"bytes after the last record", concat({le(1, 4), bytes_of_record(one), bytes_of({9, 9, 9})}), true, {one}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path_, c.file);
    Database database(path_);
    EXPECT_EQ(database.load(), c.complete);
    EXPECT_EQ(database.records(), c.records);
    EXPECT_FALSE(database.dirty());
    EXPECT_TRUE(database.save());
    EXPECT_EQ(read_file(path_), c.file);
    EXPECT_FALSE(fs::exists(backup()));
  }
}

}  // namespace
}  // namespace korvel
