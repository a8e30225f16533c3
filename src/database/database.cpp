#include "database/database.h"

#include <utility>

#include "database/symmetry.h"

namespace korvel {

const DbRecord& merge_records(const DbRecord& stored, const DbRecord& incoming) {
  return replaces_stored(stored.bytes(), incoming.bytes()) ? incoming : stored;
}

Database::Database(std::string path) : path_(std::move(path)) {}

Database::~Database() { save(); }

void Database::merge(DbRecord record) {
  canonicalize(record);
  const std::lock_guard lock(mutex_);
  store_.merge(record.bytes());
  dirty_ = true;
}

DbResult Database::query(const DbRecord& record) const {
  const std::lock_guard lock(mutex_);
  const std::span<const std::uint8_t> stored = store_.find(record.key());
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
    copy.emplace_back(key, bytes.subspan(2 * kLengthFieldBytes + key.size()));
  });
  return copy;
}

}  // namespace korvel
