#include "database/database.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "database/symmetry.h"

namespace korvel {
namespace {

bool is_proven(std::uint8_t label) { return label == kLabelWin || label == kLabelLoss; }

int score_magnitude(const DbRecord& record) { return std::abs(static_cast<int>(record.score())); }

}  // namespace

const DbRecord& merge_records(const DbRecord& stored, const DbRecord& incoming) {
  if (is_proven(stored.label())) {
    if (!is_proven(incoming.label())) return stored;
    return score_magnitude(incoming) > score_magnitude(stored) ? incoming : stored;
  }
  if (is_proven(incoming.label())) return incoming;
  return incoming.depth() > stored.depth() ? incoming : stored;
}

Database::Database(std::string path) : path_(std::move(path)) {}

Database::~Database() { save(); }

void Database::merge(DbRecord record) {
  canonicalize(record);
  const std::lock_guard lock(mutex_);
  const auto slot = std::lower_bound(records_.begin(), records_.end(), record, key_less);
  if (slot == records_.end() || key_less(record, *slot)) {
    records_.insert(slot, std::move(record));
  } else if (&merge_records(*slot, record) == &record) {
    *slot = std::move(record);
  }
  dirty_ = true;
}

DbResult Database::query(const DbRecord& record) const {
  const std::lock_guard lock(mutex_);
  const auto slot = std::lower_bound(records_.begin(), records_.end(), record, key_less);
  if (slot == records_.end() || key_less(record, *slot)) return DbResult{};
  return DbResult{slot->label(), slot->score(), slot->depth()};
}

std::uint32_t Database::count() const {
  const std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(records_.size());
}

bool Database::dirty() const {
  const std::lock_guard lock(mutex_);
  return dirty_;
}

std::vector<DbRecord> Database::records() const {
  const std::lock_guard lock(mutex_);
  return records_;
}

}  // namespace korvel
