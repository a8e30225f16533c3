// Reading and writing the database file so that no record is lost: not by a crash or a power
// loss during a save, not by a second engine saving the same file, not by a damaged file.

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "database/database.h"

namespace korvel {

namespace fs = std::filesystem;

struct Database::Files {
  fs::path target;  // the file itself, symbolic links followed
  fs::path folder;  // where the temporary files go, so that a rename can replace the target
  fs::path backup;
  fs::path lock;
  fs::path temporary_prefix;  // file names that start with this are saves in progress
  std::string shown;          // the path as the user gave it, for messages
};

namespace {

constexpr const char* kBackupSuffix = ".bak";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kTemporaryInfix = ".tmp.";
constexpr const char* kDamagedSuffix = ".bad";
constexpr int kMaxDamagedCopies = 100;  // path.bad, path.bad.1 ... path.bad.99
// A file that another process replaces while we read it is read again, a few times at most.
constexpr int kReadAttempts = 3;
// Stale temporary files are removed at load only if the lock comes this quickly; otherwise
// another engine is saving and the next load or save cleans up.
constexpr int kCleanupLockTimeoutMs = 100;
// A loaded file that takes more than nine tenths of the memory limit is announced.
constexpr std::uint64_t kTenths = 10;
constexpr std::uint64_t kNearLimitTenths = 9;
constexpr const char* kGoesOnWithout = "; the file stays as it is and the engine goes on without it";
constexpr const char* kRecordsKept = "; the records are kept for the next save";

fs::path with_suffix(const fs::path& path, const std::string& suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

// A path for messages; the system's text form, or the fallback where it has none.
std::string shown_path(const fs::path& path, const std::string& fallback) {
  try {
    return path.string();
  } catch (...) {
    return fallback;
  }
}

// "PID.N": two decimal numbers joined by a dot.
bool is_two_numbers(const fs::path::string_type& text) {
  const auto digits = [](const fs::path::string_type& part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](auto c) { return c >= '0' && c <= '9'; });
  };
  const auto dot = text.find('.');
  return dot != fs::path::string_type::npos && digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

struct ReadResult {
  bool opened = false;  // false: `error` says why (a missing file is a plain stamp without exists)
  bool too_large = false;  // refused for the memory limit, unread
  ByteBlock image;
  platform::FileStamp stamp;
  std::string error;
};

// The whole file in one block. A file larger than the memory limit is refused before anything
// is allocated (its index would come on top).
ReadResult read_whole_file(const fs::path& path, std::uint64_t memory_limit) {
  ReadResult result;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    platform::FileStamp before, after;
    if (!platform::stamp_of(path, before, result.error)) return result;
    result.stamp = before;
    if (!before.exists || before.directory) {
      result.opened = before.exists;
      return result;
    }
    if (before.size > memory_limit) {
      result.too_large = true;
      result.error = "the file has " + std::to_string(before.size) + " bytes, more than the " +
                     std::to_string(memory_limit) + " bytes of memory a database may use";
      return result;
    }
    platform::File file;
    if (!file.open_read(path, result.error)) return result;
    ByteBlock image = ByteBlock::allocate(static_cast<std::size_t>(before.size));
    if (before.size != 0 && !image.allocated()) {
      result.error = "not enough memory to read " + std::to_string(before.size) + " bytes";
      return result;
    }
    std::uint8_t probe = 0;
    if (!file.read_exact(image.span(), result.error)) continue;  // replaced meanwhile: again
    if (file.read_some(std::span(&probe, 1), result.error) != 0) continue;
    if (!platform::stamp_of(path, after, result.error)) return result;
    if (!after.same_file_as(before)) continue;
    result.opened = true;
    result.image = std::move(image);
    return result;
  }
  if (result.error.empty()) result.error = "the file kept changing while it was read";
  return result;
}

}  // namespace

void Database::report(std::string line) { reports_.push_back(std::move(line)); }

void Database::report_error(const std::string& what, const std::string& reason) {
  report("ERROR database " + what + ": " + reason);
}

bool Database::resolve_files(const char* action, Files& files) {
  files.shown = path_;
  if (path_.empty()) {
    report_error(std::string("not ") + action, "no path was given");
    return false;
  }
  fs::path given;
  std::string error;
  if (!platform::native_path(path_, given, error)) {
    report_error(std::string("not ") + action + " (" + path_ + ")", error);
    return false;
  }
  files.target = platform::resolve_links(given);
  if (files.target != given) files.shown = shown_path(files.target, path_);
  files.folder = files.target.parent_path();
  files.backup = with_suffix(files.target, kBackupSuffix);
  files.lock = with_suffix(files.target, kLockSuffix);
  files.temporary_prefix = with_suffix(files.target.filename(), kTemporaryInfix);
  platform::FileStamp stamp;
  if (!platform::stamp_of(files.target, stamp, error)) {
    report_error(std::string("not ") + action + " (" + files.shown + ")", error);
    return false;
  }
  if (stamp.directory) {
    report_error(std::string("not ") + action + " (" + files.shown + ")", "the path names a folder, not a file");
    return false;
  }
  if (stamp.special != platform::SpecialFile::none) {
    report_error(std::string("not ") + action + " (" + files.shown + ")", platform::refusal_reason(stamp.special));
    return false;
  }
  return true;
}

fs::path Database::fresh_temporary(const Files& files) {
  return with_suffix(files.target,
                     kTemporaryInfix + std::to_string(platform::process_id()) + "." + std::to_string(++temporary_serial_));
}

void Database::keep_damaged_copy(const Files& files, const platform::FileStamp& stamp) {
  if (damaged_stamp_.exists && damaged_stamp_.same_file_as(stamp)) return;  // copied already
  std::string error;
  for (int n = 0; n < kMaxDamagedCopies; ++n) {
    std::string suffix = kDamagedSuffix;
    if (n > 0) suffix.append(".").append(std::to_string(n));
    const fs::path copy = with_suffix(files.target, suffix);
    platform::FileStamp existing;
    if (!platform::stamp_of(copy, existing, error)) break;
    if (existing.exists) continue;  // an earlier damaged file: never overwritten
    if (!platform::link_or_copy(files.target, copy, error)) break;
    damaged_stamp_ = stamp;
    report("MESSAGE database: the damaged file is kept as " + shown_path(copy, files.shown + kDamagedSuffix));
    return;
  }
  report_error("could not keep a copy of the damaged file " + files.shown,
               error.empty() ? "every .bad name is taken" : error);
}

// Adds what a complete backup or temporary file holds. Leftovers only add records: merging never
// loses a better result, so taking them in is safe whatever their age.
Database::Leftover Database::take_in(const fs::path& source, const Files& files) {
  ReadResult read = read_whole_file(source, memory_limit_);
  if (!read.opened || !read.stamp.exists || read.stamp.directory) return Leftover::Unread;
  RecordStore found;
  ImageCheck check;
  if (!found.adopt_image(std::move(read.image), check, memory_limit_)) return Leftover::Unread;
  if (!check.complete || found.size() == 0) return Leftover::Empty;
  store_.merge_all(found);
  dirty_ = true;
  report("MESSAGE database: recovered " + std::to_string(found.size()) + " records from " +
         shown_path(source, files.shown));
  return Leftover::Merged;
}

// The temporary files of saves beside the file: path.tmp.PID.N, and nothing else that merely
// starts like one (such as another database named path.tmp.old).
std::vector<fs::path> Database::temporaries(const Files& files) {
  const fs::path::string_type& prefix = files.temporary_prefix.native();
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(files.folder.empty() ? fs::path(".") : files.folder, error)) {
    const fs::path::string_type name = entry.path().filename().native();
    if (name.starts_with(prefix) && is_two_numbers(name.substr(prefix.size()))) found.push_back(entry.path());
  }
  return found;
}

void Database::remove_leftover(const fs::path& leftover, const Files& files) {
  std::string reason;
  if (!platform::remove_file(leftover, reason))
    report_error("could not remove the stale file " + shown_path(leftover, files.shown), reason);
}

bool Database::load() {
  const std::lock_guard lock(mutex_);
  Files files;
  if (!resolve_files("loaded", files)) return false;
  ReadResult read = read_whole_file(files.target, memory_limit_);
  // Until a file is read whole, a save must read the file back and merge it, never overwrite it.
  known_stamp_ = platform::FileStamp{};
  known_damaged_ = false;
  if (!read.opened && !read.error.empty()) {
    // A file that cannot be opened or held is left alone, and so are the records in memory;
    // saves fail while the file cannot be read back, so none replaces it.
    report_error("not loaded (" + files.shown + ")", read.error + (read.too_large ? kGoesOnWithout : ""));
    return false;
  }
  bool complete = false;
  if (read.stamp.exists) {
    RecordStore loaded;
    ImageCheck check;
    if (!loaded.adopt_image(std::move(read.image), check, memory_limit_)) {
      const bool too_large = check.memory_bytes > memory_limit_;
      report_error("not loaded (" + files.shown + ")", index_refusal(check) + (too_large ? kGoesOnWithout : ""));
      return false;
    }
    store_ = std::move(loaded);
    known_stamp_ = read.stamp;
    complete = check.complete;
    if (!check.complete) {
      report_error("file " + files.shown + " is damaged",
                   check.problem + "; " + std::to_string(store_.size()) + " complete records were read");
      keep_damaged_copy(files, read.stamp);
    } else if (check.memory_bytes > memory_limit_ / kTenths * kNearLimitTenths) {
      report("MESSAGE database: " + files.shown + " takes " + std::to_string(check.memory_bytes) + " of the " +
             std::to_string(memory_limit_) + " bytes of memory a database may use; a save past that is refused");
    }
    // A file that was not read whole is replaced by the next save (its copy is kept).
    dirty_ = !complete;
    known_damaged_ = !complete;
  }
  // A missing or damaged file may have its only complete copy in the backup.
  if (!complete) take_in(files.backup, files);
  // A complete temporary file is a save that a crash cut short before its rename: its records
  // are taken in, and the file stays until a save holds them. Only under the lock is a temporary
  // file sure to be no other engine's save in progress; then the ones that hold nothing go.
  platform::FileLock cleanup;
  std::string busy;
  const bool locked = cleanup.acquire(files.lock, kCleanupLockTimeoutMs, busy);
  for (const fs::path& temporary : temporaries(files)) {
    if (take_in(temporary, files) == Leftover::Empty && locked) remove_leftover(temporary, files);
  }
  return complete;
}

std::string Database::index_refusal(const ImageCheck& check) const {
  if (check.memory_bytes <= memory_limit_) return "not enough memory for the index";
  return "with its index the file needs " + std::to_string(check.memory_bytes) + " bytes of memory, more than the " +
         std::to_string(memory_limit_) + " a database may use";
}

// Under the save lock: the file may hold another engine's records saved since ours were loaded.
bool Database::merge_changes_on_disk(const Files& files) {
  platform::FileStamp now;
  std::string error;
  if (!platform::stamp_of(files.target, now, error)) {
    report_error("not saved (" + files.shown + ")", error);
    return false;
  }
  if (!now.exists) return true;
  // A damaged file is replaced only once a copy of it is safe.
  auto damaged_copy_kept = [&](const platform::FileStamp& stamp) {
    keep_damaged_copy(files, stamp);
    return damaged_stamp_.exists && damaged_stamp_.same_file_as(stamp);
  };
  if (now.same_file_as(known_stamp_)) return !known_damaged_ || damaged_copy_kept(now);
  // A file that cannot be read back is never replaced: the records stay for a later save.
  ReadResult read = read_whole_file(files.target, memory_limit_);
  if (!read.opened) {
    if (!read.stamp.exists) return true;
    report_error("not saved (" + files.shown + "), the file cannot be read back", read.error + kRecordsKept);
    return false;
  }
  RecordStore theirs;
  ImageCheck check;
  if (!theirs.adopt_image(std::move(read.image), check, memory_limit_)) {
    report_error("not saved (" + files.shown + "), the file cannot be read back", index_refusal(check) + kRecordsKept);
    return false;
  }
  if (!check.complete) {
    report_error("file " + files.shown + " is damaged", check.problem);
    if (!damaged_copy_kept(read.stamp)) return false;
  }
  store_.merge_all(theirs);
  return true;
}

bool Database::write_and_replace(const Files& files, ByteBlock image) {
  const fs::path temporary = fresh_temporary(files);
  std::string error;
  platform::File out;
  const bool written = out.create_new(temporary, error) && out.take_attributes_of(files.target, error) &&
                       out.write_all(image.span(), error) && out.sync(error) && out.close(error);
  if (!written) {
    std::string ignored;
    out.close(ignored);
    platform::remove_file(temporary, ignored);
    report_error("not saved (" + files.shown + ")", error);
    return false;
  }
  platform::FileStamp before;
  if (platform::stamp_of(files.target, before, error) && before.exists) {
    // The backup is made beside the file, then renamed into place, so that an old backup is
    // replaced in one step too.
    const fs::path staged = fresh_temporary(files);
    if (!platform::link_or_copy(files.target, staged, error) || !platform::replace_file(staged, files.backup, error)) {
      std::string ignored;
      platform::remove_file(staged, ignored);
      // The save itself is still safe: the rename below replaces the file in one step.
      report_error("backup " + shown_path(files.backup, files.shown + kBackupSuffix) + " not refreshed", error);
    } else {
      // When the backup is the file already (a save cut short after its backup step), the
      // rename changes nothing and leaves the staged name behind.
      std::string ignored;
      platform::remove_file(staged, ignored);
    }
  }
  if (!platform::replace_file(temporary, files.target, error)) {
    std::string ignored;
    platform::remove_file(temporary, ignored);
    report_error("not saved (" + files.shown + ")", error);
    return false;
  }
  if (!platform::sync_folder(files.folder, error))
    report_error("saved to " + files.shown + " but the folder could not be flushed to the disk", error);
  // The records now live in the file's image: one block again, without replaced records.
  ImageCheck check;
  RecordStore compact;
  if (compact.adopt_image(std::move(image), check)) store_ = std::move(compact);
  platform::stamp_of(files.target, known_stamp_, error);
  known_damaged_ = false;
  return true;
}

bool Database::save_own() {
  Files files;
  if (!resolve_files("saved", files)) return false;
  platform::FileLock saving;
  std::string error;
  if (!saving.acquire(files.lock, kLockTimeoutMs, error)) {
    report_error("not saved (" + files.shown + "), the lock " + shown_path(files.lock, files.shown + kLockSuffix) +
                     " was not granted",
                 error + kRecordsKept);
    return false;
  }
  if (!merge_changes_on_disk(files)) return false;
  // Under the lock every temporary file is a save that a crash cut short: its records go into
  // this save and the file goes after it.
  std::vector<fs::path> settled;
  for (const fs::path& temporary : temporaries(files)) {
    if (take_in(temporary, files) != Leftover::Unread) settled.push_back(temporary);
  }
  if (store_.size() > UINT32_MAX) {
    report_error("not saved (" + files.shown + ")", "too many records for the file's count");
    return false;
  }
  // The limit of a load holds for a save, so that every file written can be loaded again.
  const std::uint64_t image_bytes = store_.image_bytes();
  const std::uint64_t needed = RecordStore::memory_for(image_bytes, store_.size());
  if (needed > memory_limit_) {
    report_error("not saved (" + files.shown + ")",
                 std::to_string(store_.size()) + " records would make a file of " + std::to_string(image_bytes) +
                     " bytes, which needs " + std::to_string(needed) + " bytes of memory to load, more than the " +
                     std::to_string(memory_limit_) +
                     " a database may use; the file stays as it is and what was learned since it was loaded is "
                     "kept only until the engine ends");
    return false;
  }
  ByteBlock image = store_.image();
  if (!image.allocated()) {
    report_error("not saved (" + files.shown + ")", "not enough memory for the file image");
    return false;
  }
  if (!write_and_replace(files, std::move(image))) return false;
  for (const fs::path& temporary : settled) remove_leftover(temporary, files);
  dirty_ = false;
  return true;
}

}  // namespace korvel
