#pragma once

// The in-memory position database: the records of one database file, canonical and sorted in
// key order so that lookups and merges are binary searches.
//
// File layout: a 4-byte little-endian record count, then the records back to back exactly as
// DbRecord lays them out. No magic number, version or checksum.
//
// Files beside the database (a symbolic link is followed first; these sit beside its target):
//   path.bak         the previous file, refreshed by each save (a hard link where possible)
//   path.lock        taken while saving, so that two engines on one file do not race
//   path.tmp.P.N     a save in progress by process P; a complete one left behind by a crash is
//                    read back by the next load and removed by the next save, which holds its
//                    records
//   path.bad, path.bad.N   a copy of a damaged file, made before anything replaces it and never
//                    overwritten
//
// A save never leaves a moment without a complete file at the path: the new file is written
// under a temporary name and flushed to the disk, the old one is linked to the backup name, and
// the new one is renamed over the path in one step.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "database/db_record.h"
#include "database/record_store.h"
#include "platform/file_system.h"

namespace korvel {

// The answer of a lookup; all zero for a position that is not stored.
struct DbResult {
  std::uint8_t label = kLabelNone;
  std::int16_t score = 0;
  std::uint16_t depth = 0;
};

// Which of two results for one position to keep; returns one of its arguments, whole (see
// replaces_stored for the rules).
const DbRecord& merge_records(const DbRecord& stored, const DbRecord& incoming);

// The database is used from the protocol's thread (queries, saves, replacement) and from the
// search thread (root-move lookups, merges after a search), so every operation takes the object's
// lock: a merge may grow the index that a lookup is walking. Replacing the object itself while
// the other thread uses it is for the owner to prevent.
class Database {
 public:
  // How long a save waits for another process's save on the same file.
  static constexpr int kLockTimeoutMs = 3000;

  // Empty and clean; nothing is read until load(). `memory_limit` bounds what a loaded file may
  // take (its image and index, see RecordStore::memory_for); saves keep to it as well.
  explicit Database(std::string path, std::uint64_t memory_limit = RecordStore::kMaxLoadBytes);
  // Writes changed records back (save()); a failure can no longer be reported, so owners that
  // can report save first.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Replaces the records by those of the file, adding what a save cut short by a crash holds
  // and, when the file is missing or damaged, what the backup holds. True when the file was read
  // whole. A damaged file keeps its complete records, is copied to path.bad and the database is
  // left dirty, so that the next save writes a whole file. Records out of key order are sorted.
  // A file that cannot be opened or is beyond the memory limit is left as it is, and so are the
  // records in memory; saves then fail, as the file cannot be read back.
  bool load();

  // Writes the records if they changed since the last load or save, first merging what another
  // process saved to the file meanwhile and what saves cut short by a crash left. False, with an
  // error line waiting, when anything fails (also when the file would pass the memory limit);
  // the file at the path is then as it was and the database stays dirty for the next try.
  // Earlier databases this one took over are saved again too; the result covers them all.
  bool save();

  // Takes over the database this one replaces, after its last save. What that one could not save
  // is not dropped: for the same path its records join these; for another path it is kept and
  // saved again with each save of this one until it succeeds.
  void take_over(std::unique_ptr<Database> previous);

  // Puts the result for one position in: canonicalised, inserted in key order or chosen against
  // the stored record by merge_records. Always makes the database dirty.
  void merge(DbRecord record);

  // The stored result for a canonical record's position.
  DbResult query(const DbRecord& record) const;

  // The lines load() and save() have to tell the user ("ERROR ..." and "MESSAGE ..."), oldest
  // first; taking them empties the list.
  std::vector<std::string> take_reports();

  const std::string& path() const { return path_; }
  std::uint32_t count() const;
  bool dirty() const;
  std::vector<DbRecord> records() const;  // a copy, in stored order

 private:
  struct Files;  // the names of the file and the files beside it
  enum class Leftover { Merged, Empty, Unread };  // what a backup or temporary file gave

  bool resolve_files(const char* action, Files& files);
  Leftover take_in(const std::filesystem::path& source, const Files& files);
  static std::vector<std::filesystem::path> temporaries(const Files& files);
  void remove_leftover(const std::filesystem::path& leftover, const Files& files);
  std::string index_refusal(const ImageCheck& check) const;
  bool save_own();
  bool merge_changes_on_disk(const Files& files);
  bool write_and_replace(const Files& files, ByteBlock image);
  void keep_damaged_copy(const Files& files, const platform::FileStamp& stamp);
  std::filesystem::path fresh_temporary(const Files& files);
  void report(std::string line);
  void report_error(const std::string& what, const std::string& reason);

  mutable std::mutex mutex_;
  const std::string path_;
  const std::uint64_t memory_limit_;
  bool dirty_ = false;
  RecordStore store_;
  platform::FileStamp known_stamp_;    // the file our records last matched (loaded or saved)
  bool known_damaged_ = false;         // that file could not be read whole
  platform::FileStamp damaged_stamp_;  // the last damaged file copied to path.bad
  std::uint64_t temporary_serial_ = 0;
  std::vector<std::string> reports_;
  std::vector<std::unique_ptr<Database>> earlier_;  // other paths' databases with unsaved records
};

}  // namespace korvel
