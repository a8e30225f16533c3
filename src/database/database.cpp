/*
 * Keeps records in a store behind a mutex and tracks in a dirty flag whether they still need
 * saving. Merged records are canonicalized before they reach the store. A database can also own
 * earlier databases whose records are unsaved; take_over moves them in, and each save retries them
 * until they are no longer dirty. Destruction saves too.
 */
#include "database/database.h"

#include <iterator>
#include <utility>

#include "database/symmetry.h"

namespace korvel {

// The result refers to one of the two arguments and lives only as long as that one.
const DbRecord& merge_records(const DbRecord& stored, const DbRecord& incoming) {
  return replaces_stored(stored.bytes(), incoming.bytes()) ? incoming : stored;
}

Database::Database(std::string path, std::uint64_t memory_limit)
    : path_(std::move(path)), memory_limit_(memory_limit) {}

Database::~Database() { save(); }

bool Database::save() {
  const std::lock_guard lock(mutex_);
  bool saved = !dirty_ || save_own();
  for (auto it = earlier_.begin(); it != earlier_.end();) {
    Database& earlier = **it;
    // The call stands left of && so that a failure before it does not skip this save.
    saved = earlier.save() && saved;
    for (std::string& line : earlier.take_reports()) report(std::move(line));
    // Reports are taken first because erasing destroys the database; one still dirty stays for the
    // next save.
    it = earlier.dirty() ? std::next(it) : earlier_.erase(it);
  }
  return saved;
}

void Database::take_over(std::unique_ptr<Database> previous) {
  if (previous == nullptr) return;
  // Declared before the lock on mutex_, so databases left in it are destroyed after that lock is
  // released.
  std::vector<std::unique_ptr<Database>> unsaved;
  {
    const std::lock_guard old_lock(previous->mutex_);
    unsaved = std::exchange(previous->earlier_, {});
  }
  unsaved.push_back(std::move(previous));
  const std::lock_guard lock(mutex_);
  for (std::unique_ptr<Database>& old : unsaved) {
    if (!old->dirty()) continue;
    // With the same path, two stores would save to one place, so the records are merged here
    // instead.
    if (old->path_ == path_) {
      const std::lock_guard old_lock(old->mutex_);
      store_.merge_all(old->store_);
      dirty_ = true;
      old->dirty_ = false;  // its records live on here
      continue;
    }
    report("MESSAGE database: the records not saved to " + old->path_ + " are kept and saved there at the next save");
    earlier_.push_back(std::move(old));
  }
}

void Database::merge(DbRecord record) {
  canonicalize(record);
  const std::lock_guard lock(mutex_);
  store_.merge(record.bytes());
  dirty_ = true;
}

DbResult Database::query(const DbRecord& record) const {
  const std::lock_guard lock(mutex_);
  const std::span<const std::uint8_t> stored = store_.find(record.key());
  // An absent key gives a default DbResult.
  if (stored.empty()) return DbResult{};
  return DbResult{record_label(stored), record_score(stored), record_depth(stored)};
}

std::vector<std::string> Database::take_reports() {
  const std::lock_guard lock(mutex_);
  return std::exchange(reports_, {});
}

std::uint32_t Database::count() const {
  const std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(store_.size());
}

bool Database::dirty() const {
  const std::lock_guard lock(mutex_);
  return dirty_;
}

std::vector<DbRecord> Database::records() const {
  const std::lock_guard lock(mutex_);
  std::vector<DbRecord> copy;
  copy.reserve(store_.size());
  store_.for_each([&](std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> key = record_key(bytes);
    // What follows the two length fields and the key is the record's remaining content.
    copy.emplace_back(key, bytes.subspan(2 * kLengthFieldBytes + key.size()));
  });
  return copy;
}

}  // namespace korvel
