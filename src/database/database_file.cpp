// Reading and writing the database file so that no record is lost: not by a crash or a power
// loss during a save, not by a second engine saving the same file, not by a damaged file.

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

struct ReadResult {
  bool opened = false;  // false: `error` says why (a missing file is a plain stamp without exists)
  ByteBlock image;
  platform::FileStamp stamp;
  std::string error;
};

// The whole file in one block. Refuses sizes beyond what the store takes before allocating.
ReadResult read_whole_file(const fs::path& path) {
  ReadResult result;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    platform::FileStamp before, after;
    if (!platform::stamp_of(path, before, result.error)) return result;
    result.stamp = before;
    if (!before.exists || before.directory) {
      result.opened = before.exists;
      return result;
    }
    if (before.size > RecordStore::kMaxImageBytes) {
      result.error = "the file has " + std::to_string(before.size) + " bytes, more than the " +
                     std::to_string(RecordStore::kMaxImageBytes) + " a database may have";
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

// Adds what a backup and complete temporary files hold. They only add records: merging never
// loses a better result, so taking them in is safe whatever their age.
void Database::recover_from_leftovers(const Files& files, bool main_usable) {
  std::vector<fs::path> sources;
  if (!main_usable) sources.push_back(files.backup);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(files.folder.empty() ? fs::path(".") : files.folder, error)) {
    const fs::path::string_type name = entry.path().filename().native();
    if (name.starts_with(files.temporary_prefix.native())) sources.push_back(entry.path());
  }
  for (const fs::path& source : sources) {
    ReadResult read = read_whole_file(source);
    if (!read.opened || !read.stamp.exists) continue;
    RecordStore found;
    ImageCheck check;
    if (!found.adopt_image(std::move(read.image), check) || !check.complete || found.size() == 0) continue;
    store_.merge_all(found);
    dirty_ = true;
    report("MESSAGE database: recovered " + std::to_string(found.size()) + " records from " +
           shown_path(source, files.shown));
  }
}

void Database::remove_stale_temporaries(const Files& files) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(files.folder.empty() ? fs::path(".") : files.folder, error)) {
    if (!entry.path().filename().native().starts_with(files.temporary_prefix.native())) continue;
    std::string reason;
    if (!platform::remove_file(entry.path(), reason))
      report_error("could not remove the stale file " + shown_path(entry.path(), files.shown), reason);
  }
}

bool Database::load() {
  const std::lock_guard lock(mutex_);
  Files files;
  if (!resolve_files("loaded", files)) return false;
  ReadResult read = read_whole_file(files.target);
  // Until a file is read whole, a save must read the file back and merge it, never overwrite it.
  known_stamp_ = platform::FileStamp{};
  known_damaged_ = false;
  const bool too_large = read.stamp.exists && read.stamp.size > RecordStore::kMaxImageBytes;
  if (!read.opened && !read.error.empty()) {
    report_error("not loaded (" + files.shown + ")", read.error);
    // A file that cannot be opened is left alone, and so are the records in memory; one too
    // large to hold is treated as damaged, so that the next save replaces it.
    if (!too_large) return false;
  }
  bool complete = false;
  if (read.stamp.exists) {
    RecordStore loaded;
    ImageCheck check;
    if (read.opened && !loaded.adopt_image(std::move(read.image), check)) {
      report_error("not loaded (" + files.shown + ")", "not enough memory for the index");
      return false;
    }
    store_ = std::move(loaded);
    known_stamp_ = read.stamp;
    complete = read.opened && check.complete;
    if (read.opened && !check.complete) {
      report_error("file " + files.shown + " is damaged",
                   check.problem + "; " + std::to_string(store_.size()) + " complete records were read");
    }
    if (!complete) keep_damaged_copy(files, read.stamp);
    // A file that was not read whole is replaced by the next save (its copy is kept).
    dirty_ = !complete;
    known_damaged_ = !complete;
  }
  // A missing or damaged file may have its only complete copy in a backup; a crash during a
  // save may have left a complete temporary file.
  recover_from_leftovers(files, complete);

  platform::FileLock cleanup;
  std::string busy;
  if (cleanup.acquire(files.lock, kCleanupLockTimeoutMs, busy)) remove_stale_temporaries(files);
  return complete;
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
  ReadResult read = read_whole_file(files.target);
  if (!read.opened) {
    if (!read.stamp.exists) return true;
    report_error("file " + files.shown + " changed on the disk and cannot be read back", read.error);
    return read.stamp.size > RecordStore::kMaxImageBytes && damaged_copy_kept(read.stamp);
  }
  RecordStore theirs;
  ImageCheck check;
  if (!theirs.adopt_image(std::move(read.image), check)) {
    report_error("not saved (" + files.shown + ")", "not enough memory to read back the file");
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

bool Database::save() {
  const std::lock_guard lock(mutex_);
  if (!dirty_) return true;
  Files files;
  if (!resolve_files("saved", files)) return false;
  platform::FileLock saving;
  std::string error;
  if (!saving.acquire(files.lock, kLockTimeoutMs, error)) {
    report_error("not saved (" + files.shown + "), the lock " + shown_path(files.lock, files.shown + kLockSuffix) +
                     " was not granted",
                 error + "; the records are kept for the next save");
    return false;
  }
  if (!merge_changes_on_disk(files)) return false;
  if (store_.size() > UINT32_MAX) {
    report_error("not saved (" + files.shown + ")", "too many records for the file's count");
    return false;
  }
  ByteBlock image = store_.image();
  if (!image.allocated()) {
    report_error("not saved (" + files.shown + ")", "not enough memory for the file image");
    return false;
  }
  if (!write_and_replace(files, std::move(image))) return false;
  remove_stale_temporaries(files);
  dirty_ = false;
  return true;
}

}  // namespace korvel
