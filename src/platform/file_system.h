#pragma once

// The file operations the position database needs to keep a file safe across crashes, power
// loss and a second process using the same file: whole reads, durable writes, atomic
// replacement, links for backups and an advisory lock. Every operation that can fail returns
// false and leaves the system's reason in `error`.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace korvel::platform {

// The system's name for a path given as bytes the way a manager wrote it. On POSIX the bytes are
// the name; on Windows they are text in the console's code page (the ANSI page when there is no
// console or the bytes are not valid there) and become a wide-character name. False when the
// bytes cannot be converted.
bool native_path(std::string_view bytes, std::filesystem::path& path, std::string& error);

// The final file a path leads to, following symbolic links of the last component (a link to a
// link too); the path itself when it is no link. A link whose target does not exist yet still
// resolves to that target, so that the first save creates it.
std::filesystem::path resolve_links(const std::filesystem::path& path);

// What a path names when it is neither a regular file nor a folder. The database reads and
// replaces regular files only: opening a FIFO waits for a writer that never comes, and renaming a
// file over a device takes the device away from the whole system.
enum class SpecialFile : std::uint8_t { none, fifo, character_device, block_device, socket, other };

// The reason such a path is refused, for error lines ("the path names a FIFO, not a regular file").
std::string refusal_reason(SpecialFile kind);

// What a path names now. `same_file_as` tells whether the file may have been rewritten between
// two looks (another inode, size or modification time).
struct FileStamp {
  bool exists = false;
  bool directory = false;
  SpecialFile special = SpecialFile::none;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint64_t identity = 0;  // inode or file index; 0 where the system gives none

  bool same_file_as(const FileStamp& other) const {
    return exists == other.exists && directory == other.directory && special == other.special &&
           size == other.size && modified_ns == other.modified_ns && identity == other.identity;
  }
};
bool stamp_of(const std::filesystem::path& path, FileStamp& stamp, std::string& error);

// An open file, closed by the destructor (without a check: call close() to see the outcome).
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a regular file (a link to one included); anything else is refused without waiting,
  // even when it was swapped in after a look at the path.
  bool open_read(const std::filesystem::path& path, std::string& error);
  // Creates a new file; fails when one of that name exists already.
  bool create_new(const std::filesystem::path& path, std::string& error);
  // Gives this new file the permission bits, owner and group of the file at `original`, so that
  // a replacement keeps what the user set: the owner and group where the process may set them,
  // the permission bits (not the set-id bits) always. Nothing to do when `original` does not
  // exist (a first save keeps the umask's default) or on Windows.
  bool take_attributes_of(const std::filesystem::path& original, std::string& error);

  // Reads what is there, up to the span's size: the count read, 0 at the end, -1 on an error.
  std::int64_t read_some(std::span<std::uint8_t> bytes, std::string& error);
  // Fills the whole span or fails (a file shorter than asked is an error too).
  bool read_exact(std::span<std::uint8_t> bytes, std::string& error);
  bool write_all(std::span<const std::uint8_t> bytes, std::string& error);
  // Returns once the file's contents are on the disk.
  bool sync(std::string& error);
  bool close(std::string& error);

 private:
  std::intptr_t handle_ = -1;
};

// Renames `from` to `to` in one step, replacing a file at `to`: a reader sees either the old or
// the new file, never none. The two must be in the same folder. Only a regular file (or a
// symbolic link) at `to` is replaced; a folder, FIFO or device there is refused.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// Makes the renames and creations in a folder survive a power loss (nothing to do on Windows,
// where the rename itself is written through).
bool sync_folder(const std::filesystem::path& folder, std::string& error);

// A second name for the contents of `from` at `to`, which must not exist: a hard link where the
// file system has them, otherwise a durable copy. `from` must be a regular file.
bool link_or_copy(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// Removes a file; a missing file is no error.
bool remove_file(const std::filesystem::path& path, std::string& error);

// An exclusive advisory lock on a lock file, for cooperating processes. The lock file is created
// when missing and left in place afterwards: removing it would let two processes hold locks on
// two different files of one name.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits up to `timeout_ms` for the lock.
  bool acquire(const std::filesystem::path& path, int timeout_ms, std::string& error);
  void release();

 private:
  std::intptr_t handle_ = -1;
};

// This process's id, to make file names no other process uses.
std::uint64_t process_id();

}  // namespace korvel::platform
