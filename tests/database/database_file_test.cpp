#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/file_system.h"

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
  std::string lock() const { return path_ + ".lock"; }
  std::string damaged() const { return path_ + ".bad"; }
  // Names in the folder other than the database, its backup and its lock file.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      const std::string name = entry.path().string();
      if (name != path_ && name != backup() && name != lock()) names.push_back(entry.path().filename().string());
    }
    return names;
  }
  static bool has_error(Database& database) {
    bool found = false;
    for (const std::string& line : database.take_reports()) found = found || line.starts_with("ERROR database");
    return found;
  }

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

TEST_F(DatabaseFile, FailedSavesKeepTheOldFileReportAndSucceedLater) {
  const Bytes old_file = concat({le(1, 4), bytes_of_record(searched({{7, 7}}, 4))});
  write_file(path_, old_file);
  Database database(path_);
  database.merge(searched({{2, 2}}, 1));
  fs::create_directories(fs::path(lock()) / "occupied");  // the lock file cannot be opened
  EXPECT_FALSE(database.save());
  EXPECT_TRUE(has_error(database));
  EXPECT_TRUE(database.dirty());
  EXPECT_EQ(read_file(path_), old_file);
  fs::remove_all(lock());
  EXPECT_TRUE(database.save());  // the next occasion succeeds, merging the file's record
  EXPECT_FALSE(database.dirty());
  EXPECT_EQ(read_file(backup()), old_file);
  EXPECT_EQ(database.count(), 2u);
}

TEST_F(DatabaseFile, ABackupThatCannotBeRefreshedIsReportedButTheSaveGoesOn) {
  write_file(path_, concat({le(1, 4), bytes_of_record(searched({{7, 7}}, 4))}));
  fs::create_directories(fs::path(backup()) / "occupied");
  Database database(path_);
  database.merge(searched({{2, 2}}, 1));
  EXPECT_TRUE(database.save());
  EXPECT_TRUE(has_error(database));
  EXPECT_TRUE(leftovers().empty());
  Database reopened(path_);
  EXPECT_TRUE(reopened.load());
  EXPECT_EQ(reopened.count(), 2u);
}

TEST_F(DatabaseFile, AFolderAtThePathIsRefusedAndLeftAlone) {
  fs::create_directories(fs::path(path_) / "games");
  Database database(path_);
  EXPECT_FALSE(database.load());
  EXPECT_TRUE(has_error(database));
  database.merge(searched({{2, 2}}, 1));
  EXPECT_FALSE(database.save());
  EXPECT_TRUE(has_error(database));
  EXPECT_TRUE(fs::is_directory(fs::path(path_) / "games"));
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(DatabaseFile, ASymbolicLinkIsFollowedAndKept) {
  const std::string target = (directory_ / "real.db").string();
  fs::create_symlink("real.db", path_);
  Database database(path_);
  database.merge(searched({{2, 2}}, 1));
  ASSERT_TRUE(database.save());
  database.merge(searched({{3, 3}}, 1));
  ASSERT_TRUE(database.save());
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_TRUE(fs::exists(target + ".bak"));
  Database reopened(path_);
  EXPECT_TRUE(reopened.load());
  EXPECT_EQ(reopened.count(), 2u);
}

// True when `step` returns within a few seconds. A step stuck opening the FIFO at `path` is then
// let go (each open for writing releases a waiting reader), so that the test ends either way.
bool returns_promptly(const std::string& path, const std::function<void()>& step) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread runner([&] {
    step();
    done.set_value();
  });
  const bool prompt = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  runner.join();
  return prompt;
}

// A FIFO or a device at the path, whether there at the load or put there after it, is neither
// opened for reading (a FIFO would wait forever) nor replaced (a device would be taken from the
// system); the records wait for a path that works.
TEST_F(DatabaseFile, SpecialFilesAreRefusedAndNeverReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    mode_t type;
  };
  // Only root can put a device in a scratch folder; elsewhere /dev/null itself is safe to use,
  // since an ordinary user cannot replace it.
  const bool root = ::geteuid() == 0;
  const Case cases[] = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, S_IFIFO},
      {"character device",
       [root](const std::string& path) {
         if (!root) return fs::create_symlink("/dev/null", path);
         ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       },
       S_IFCHR},
  };
  const DbRecord one = searched({{7, 7}}, 4);
  const DbRecord two = searched({{2, 2}}, 1);
  auto is_special = [&](mode_t type) {
    struct stat status {};
    return ::stat(path_.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
  };
  auto refusal_reported = [&](Database& database, const std::string& what) {
    const std::string named = fs::is_symlink(path_) ? fs::read_symlink(path_).string() : path_;
    bool found = false;
    for (const std::string& line : database.take_reports())
      found = found || (line.starts_with("ERROR database " + what) && line.find(named) != std::string::npos &&
                        line.ends_with("not a regular file"));
    return found;
  };
  for (const Case& c : cases) {
    for (const bool after_load : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (after_load ? ", put there after the load" : ", there at the load"));
      fs::remove_all(directory_);
      fs::create_directories(directory_);
      if (after_load) write_file(path_, concat({le(1, 4), bytes_of_record(one)}));
      else c.make(path_);
      Database database(path_);
      bool loaded = false;
      EXPECT_TRUE(returns_promptly(path_, [&] { loaded = database.load(); }));
      EXPECT_EQ(loaded, after_load);
      if (after_load) {
        fs::remove(path_);
        c.make(path_);
      } else {
        EXPECT_TRUE(refusal_reported(database, "not loaded"));
      }
      database.merge(two);
      bool saved = true;
      EXPECT_TRUE(returns_promptly(path_, [&] { saved = database.save(); }));
      EXPECT_FALSE(saved);
      EXPECT_TRUE(refusal_reported(database, "not saved"));
      EXPECT_TRUE(is_special(c.type));
      EXPECT_TRUE(database.dirty());
      EXPECT_FALSE(fs::exists(damaged()));
      fs::remove(path_);
      EXPECT_TRUE(database.save());  // once the path is free, nothing was lost
      EXPECT_EQ(database.count(), after_load ? 2u : 1u);
    }
  }
}

// Saving replaces the file by a new one; it keeps the permissions, owner and group the user gave
// the old one (another owner only when the engine runs as root). A new file gets the usual mode.
TEST_F(DatabaseFile, SavesKeepTheFilesPermissionsOwnerAndGroup) {
  const bool root = ::geteuid() == 0;
  for (const mode_t mode : {0600, 0444, 0640, 0755}) {
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    write_file(path_, concat({le(1, 4), bytes_of_record(searched({{7, 7}}, 4))}));
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(::chown(path_.c_str(), 1234, 2345), 0);
    }
    struct stat before {}, after {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    Database database(path_);
    EXPECT_TRUE(database.load());
    database.merge(searched({{2, 2}}, 1));
    ASSERT_TRUE(database.save());
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file indeed
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
  }
  fs::remove_all(directory_);
  fs::create_directories(directory_);
  const mode_t umask_now = ::umask(022);
  ::umask(umask_now);
  Database fresh(path_);
  fresh.merge(searched({{2, 2}}, 1));
  ASSERT_TRUE(fresh.save());
  struct stat created {};
  ASSERT_EQ(::stat(path_.c_str(), &created), 0);
  EXPECT_EQ(created.st_mode & 07777, 0666 & ~umask_now);
}

TEST_F(DatabaseFile, EmptyPathAndMissingFolderAreErrorsThatKeepTheRecords) {
  for (const std::string& path : {std::string(), (directory_ / "missing" / "positions.db").string()}) {
    Database database(path);
    database.merge(searched({{1, 1}}, 1));
    EXPECT_FALSE(database.save()) << path;
    EXPECT_TRUE(has_error(database)) << path;
    EXPECT_TRUE(database.dirty());
  }
}

TEST_F(DatabaseFile, RecordsOutOfOrderAreSortedOnLoadAndSavedInOrder) {
  const DbRecord small = searched({{7, 7}}, 1);
  const DbRecord large = searched({{7, 7}, {8, 8}}, 1);
  DbRecord deeper = small;
  deeper.set_depth(6);
  // Out of key order and a repeated key, as only a foreign file could be.
  write_file(path_, concat({le(3, 4), bytes_of_record(large), bytes_of_record(small), bytes_of_record(deeper)}));
  Database database(path_);
  EXPECT_TRUE(database.load());
  EXPECT_EQ(database.records(), (std::vector<DbRecord>{deeper, large}));
  EXPECT_EQ(database.query(small).depth, 6);
  database.merge(searched({{2, 2}}, 1));
  EXPECT_TRUE(database.save());
  Database reopened(path_);
  EXPECT_TRUE(reopened.load());
  EXPECT_EQ(reopened.count(), 3u);
}

TEST_F(DatabaseFile, LoadReplacesTheRecordsOnlyWhenTheFileOpens) {
  Database database(path_);
  database.merge(searched({{1, 1}}, 1));
  EXPECT_FALSE(database.load());  // no file: nothing changes
  EXPECT_TRUE(database.take_reports().empty());  // a new database is no error
  EXPECT_EQ(database.count(), 1u);
  EXPECT_TRUE(database.dirty());

  write_file(path_, bytes_of({0, 0, 0, 0}));  // a database without records
  EXPECT_TRUE(database.load());
  EXPECT_EQ(database.count(), 0u);
  EXPECT_FALSE(database.dirty());
}

// A damaged file reports, keeps its complete records, is copied to path.bad once and is replaced
// by a whole file at the next save; nothing it held is lost.
TEST_F(DatabaseFile, DamagedFilesAreReportedKeptAsBadAndRepairedBySaving) {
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
      {"count below the records", concat({le(1, 4), bytes_of_record(one), bytes_of_record(two)}), false, {one, two}},
      {"absurd count", concat({le(0xffffffff, 4), bytes_of_record(one), bytes_of_record(two)}), false, {one, two}},
      {"key length cut short", concat({le(1, 4), bytes_of({7})}), false, {}},
      {"key past the end", concat({le(1, 4), le(0xffff, 2), Bytes(10, 1)}), false, {}},
      {"value length missing", concat({le(2, 4), bytes_of_record(one), le(3, 2), bytes_of({0, 15, 15})}), false, {one}},
      {"value past the end", concat({le(1, 4), le(3, 2), bytes_of({0, 15, 15}), le(0xffff, 2), bytes_of({1, 2})}), false, {}},
      {"empty key and value", concat({le(1, 4), le(0, 2), le(0, 2)}), true, {empty_fields}},
      {"long record", concat({le(1, 4), bytes_of_record(long_record)}), true, {long_record}},
      {"bytes after the last record", concat({le(1, 4), bytes_of_record(one), bytes_of({9, 9, 9})}), false, {one}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    write_file(path_, c.file);
    Database database(path_);
    EXPECT_EQ(database.load(), c.complete);
    EXPECT_EQ(database.records(), c.records);
    EXPECT_EQ(has_error(database), !c.complete);
    EXPECT_EQ(database.dirty(), !c.complete);
    EXPECT_EQ(fs::exists(damaged()), !c.complete);
    if (!c.complete) {
      EXPECT_EQ(read_file(damaged()), c.file);
    }
    database.merge(two);
    EXPECT_TRUE(database.save());
    Database reopened(path_);
    EXPECT_TRUE(reopened.load());
    EXPECT_GE(reopened.count(), c.records.size());
    EXPECT_EQ(reopened.query(two).depth, 5);
    if (!c.complete) {
      EXPECT_EQ(read_file(damaged()), c.file);  // never overwritten
    }
  }
}

TEST_F(DatabaseFile, ASecondDamagedFileGetsItsOwnBadCopy) {
  const Bytes first = bytes_of({1, 0});
  const Bytes second = bytes_of({2, 0, 0});
  for (const Bytes& file : {first, second}) {
    write_file(path_, file);
    Database database(path_);
    EXPECT_FALSE(database.load());
    EXPECT_TRUE(database.save());
  }
  EXPECT_EQ(read_file(damaged()), first);
  EXPECT_EQ(read_file(damaged() + ".1"), second);
}

// One memory limit holds for loads and saves, so every file the engine writes it loads again; a
// file beyond the limit is left as it is, never taken for damaged, and no save replaces it.
TEST_F(DatabaseFile, SavesKeepToTheLimitOfLoadsAndAFileBeyondItIsLeftAlone) {
  constexpr std::uint64_t kRecordBytes = 14;  // a one-stone record
  constexpr std::uint64_t kIndexBytes = 24;
  constexpr std::uint64_t kLimit = 4 + 10 * (kRecordBytes + kIndexBytes);  // ten records fit
  // One stone on squares of distinct symmetry classes: distinct canonical records.
  std::vector<DbRecord> records;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y <= x; ++y) records.push_back(searched({{x, y}}, 1));
  }
  {
    Database database(path_, kLimit);
    std::size_t saved = 0;
    for (const DbRecord& record : records) {
      database.merge(record);
      if (!database.save()) break;
      saved = database.count();
      Database reopened(path_, kLimit);
      EXPECT_TRUE(reopened.load()) << saved << " records";
    }
    EXPECT_EQ(saved, 10u);
    EXPECT_TRUE(has_error(database));
    EXPECT_TRUE(database.dirty());  // the eleventh record waits
    EXPECT_EQ(read_file(path_).size(), 4 + 10 * kRecordBytes);
  }
  struct Case {
    const char* name;
    std::size_t records;
  };
  const Case cases[] = {
      {"the index passes the limit", 12},  // 172 bytes of file
      {"the file alone passes the limit", 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    Bytes file = le(static_cast<std::uint32_t>(c.records), 4);
    for (std::size_t i = 0; i < c.records; ++i) {
      const Bytes bytes = bytes_of_record(records[i]);
      file.insert(file.end(), bytes.begin(), bytes.end());
    }
    write_file(path_, file);
    Database database(path_, kLimit);
    EXPECT_FALSE(database.load());
    EXPECT_TRUE(has_error(database));
    EXPECT_EQ(database.count(), 0u);
    database.merge(searched({{7, 7}, {8, 8}}, 1));
    EXPECT_FALSE(database.save());
    EXPECT_TRUE(has_error(database));
    EXPECT_TRUE(database.dirty());
    EXPECT_EQ(read_file(path_), file);
    EXPECT_TRUE(leftovers().empty());  // no .bad copy, no temporary file
    Database roomier(path_, 4 * kLimit);
    EXPECT_TRUE(roomier.load());
    EXPECT_EQ(roomier.count(), c.records);
  }
}

// A kill between the steps of a save leaves the file or its copies; the next load finds them.
// A complete temporary file stays until a save holds its records.
TEST_F(DatabaseFile, LoadRecoversFromTheBackupAndFromCompleteTemporaryFiles) {
  const DbRecord one = searched({{7, 7}}, 4);
  const DbRecord two = searched({{7, 7}, {8, 8}}, 5);
  const DbRecord three = searched({{1, 1}}, 2);
  write_file(backup(), concat({le(2, 4), bytes_of_record(one), bytes_of_record(two)}));
  write_file(path_ + ".tmp.99999.1", concat({le(1, 4), bytes_of_record(three)}));
  write_file(path_ + ".tmp.99999.2", concat({le(5, 4), bytes_of_record(three)}));  // cut short: ignored

  Database database(path_);  // the main file is missing
  EXPECT_FALSE(database.load());
  std::vector<std::string> reports = database.take_reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].starts_with("MESSAGE database: recovered 2 records from ")) << reports[0];
  EXPECT_EQ(database.count(), 3u);
  EXPECT_TRUE(database.dirty());
  EXPECT_EQ(leftovers(), std::vector<std::string>{"positions.db.tmp.99999.1"});
  EXPECT_TRUE(database.save());
  EXPECT_TRUE(leftovers().empty());
  Database reopened(path_);
  EXPECT_TRUE(reopened.load());
  EXPECT_EQ(reopened.count(), 3u);
}

// An engine killed after writing its complete temporary file, before the rename: another engine
// on the same file takes those records in, at its load or its save, before the file goes. While
// the save lock is held elsewhere a temporary file may be a save in progress and stays.
TEST_F(DatabaseFile, TemporaryFilesOfCrashedSavesAreMergedBeforeTheyGo) {
  const DbRecord theirs = searched({{1, 1}}, 2);
  const DbRecord ours = searched({{2, 2}, {3, 3}}, 3);
  Database running(path_);
  running.load();
  write_file(path_ + ".tmp.99999.1", concat({le(1, 4), bytes_of_record(theirs)}));
  write_file(path_ + ".tmp.99999.2", bytes_of({1, 0}));  // cut short: holds nothing
  write_file(path_ + ".tmp.old", concat({le(1, 4), bytes_of_record(theirs)}));  // another file of the user's
  Database starting(path_);
  {
    platform::FileLock saving_elsewhere;
    std::string error;
    ASSERT_TRUE(saving_elsewhere.acquire(fs::path(lock()), 0, error)) << error;
    starting.load();
    EXPECT_EQ(starting.query(theirs).depth, 2);
    EXPECT_EQ(leftovers().size(), 3u);
  }
  running.merge(ours);
  EXPECT_TRUE(running.save());
  EXPECT_EQ(leftovers(), std::vector<std::string>{"positions.db.tmp.old"});
  Database reopened(path_);
  EXPECT_TRUE(reopened.load());
  EXPECT_EQ(reopened.records(), (std::vector<DbRecord>{theirs, ours}));
}

// Records that a save could not write survive a switch to another database: a reload of the same
// path keeps them, another path's database takes the old one along until it is saved.
TEST_F(DatabaseFile, RecordsAFailedSaveKeptSurviveSwitchesOfDatabase) {
  const DbRecord learned = searched({{4, 4}}, 7);
  const std::string other = (directory_ / "other.db").string();
  struct Case {
    const char* name;
    std::vector<std::string> switches;
  };
  const Case cases[] = {
      {"same path", {path_}},
      {"another path", {other}},
      {"another path and back", {other, path_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    fs::create_directories(fs::path(lock()) / "occupied");  // saves to path_ fail
    auto current = std::make_unique<Database>(path_);
    current->merge(learned);
    for (const std::string& next_path : c.switches) {
      EXPECT_FALSE(current->save());
      EXPECT_TRUE(has_error(*current));
      auto next = std::make_unique<Database>(next_path);
      next->load();
      next->take_over(std::move(current));
      current = std::move(next);
    }
    EXPECT_EQ(current->query(learned).depth, c.switches.back() == path_ ? 7 : 0);
    fs::remove_all(lock());
    EXPECT_TRUE(current->save());
    Database reopened(path_);
    EXPECT_TRUE(reopened.load());
    EXPECT_EQ(reopened.query(learned).depth, 7);
  }
}

// Two engines on one file (two objects here: the lock works per open file): neither loses the
// other's records, and the main file is there throughout.
TEST_F(DatabaseFile, TwoDatabasesSavingOneFileKeepBothRecordSets) {
  Database first(path_), second(path_);
  first.load();
  second.load();
  for (int round = 0; round < 20; ++round) {
    first.merge(searched({{round % 15, 0}, {round / 15, 1}}, 1));
    second.merge(searched({{round % 15, 3}, {round / 15, 4}}, 1));
    std::thread other([&] { EXPECT_TRUE(second.save()); });
    EXPECT_TRUE(first.save());
    other.join();
  }
  Database reopened(path_);
  EXPECT_TRUE(reopened.load());
  EXPECT_EQ(reopened.count(), 40u);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(DatabaseFile, ALockHeldElsewhereFailsTheSaveWhichKeepsTheRecords) {
  platform::FileLock other;
  std::string error;
  ASSERT_TRUE(other.acquire(fs::path(lock()), 0, error)) << error;
  Database database(path_);
  database.merge(searched({{2, 2}}, 1));
  EXPECT_FALSE(database.save());
  EXPECT_TRUE(has_error(database));
  EXPECT_FALSE(fs::exists(path_));
  other.release();
  EXPECT_TRUE(database.save());
  EXPECT_TRUE(fs::exists(path_));
}

}  // namespace
}  // namespace korvel
