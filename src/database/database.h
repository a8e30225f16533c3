#pragma once

// The in-memory position database: the records of one database file, canonical and sorted in
// key order so that lookups and merges are binary searches.
//
// File layout: a 4-byte little-endian record count, then the records back to back exactly as
// DbRecord lays them out. No magic number, version or checksum. A save keeps the previous file
// beside it under the path with ".bak" appended.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "database/db_record.h"

namespace korvel {

// The answer of a lookup; all zero for a position that is not stored.
struct DbResult {
  std::uint8_t label = kLabelNone;
  std::int16_t score = 0;
  std::uint16_t depth = 0;
};

// Which of two results for one position to keep; returns one of its arguments, whole. A proven
// result ('w' or 'l') is never replaced by an unproven one, of two proven results the larger
// score magnitude wins, of two unproven ones the deeper; on ties the stored record stays.
const DbRecord& merge_records(const DbRecord& stored, const DbRecord& incoming);

// The database is used from the protocol's thread (queries, saves, replacement) and from the
// search thread (root-move lookups, merges after a search), so every operation takes the object's
// lock: a merge may reallocate the record vector that a lookup is walking. Replacing the object
// itself while the other thread uses it is for the owner to prevent.
class Database {
 public:
  // Empty and clean; nothing is read until load().
  explicit Database(std::string path);
  // Writes changed records back (save()); a failure cannot be reported any more.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Replaces the records by those of the file. False when the file cannot be opened (nothing
  // changes) or is damaged (the records read completely stay). Either way the database is then
  // clean. Records are taken as they are: a file out of key order loads, but lookups may miss
  // and save() refuses to overwrite it.
  bool load();

  // Writes the records if they changed since the last load or save. False, writing nothing,
  // when the path is empty or the records are out of key order. The new file is written beside
  // the old one and renamed into place only when complete, so a failure at any step leaves the
  // previous file (or its backup) whole and the database dirty for another try.
  bool save();

  // Puts the result for one position in: canonicalised, inserted in key order or chosen against
  // the stored record by merge_records. Always makes the database dirty.
  void merge(DbRecord record);

  // The stored result for a canonical record's position.
  DbResult query(const DbRecord& record) const;

  const std::string& path() const { return path_; }
  std::uint32_t count() const;
  bool dirty() const;
  std::vector<DbRecord> records() const;  // a copy, in stored order

 private:
  mutable std::mutex mutex_;
  const std::string path_;
  bool dirty_ = false;
  std::vector<DbRecord> records_;
};

}  // namespace korvel
