#include "platform/file_system.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvel::platform {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on links followed in one lookup
constexpr std::size_t kCopyChunkBytes = 1 << 20;
constexpr auto kLockRetryStep = std::chrono::milliseconds(10);
constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask
// What a replacement keeps of the file it replaces: read, write and execute for owner, group and
// others; set-id and sticky bits mean nothing on a data file and are not granted again.
constexpr mode_t kKeptModeBits = 0777;

bool fail(std::string& error) {
  error = std::strerror(errno);
  return false;
}

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

SpecialFile special_of(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode)) return SpecialFile::none;
  if (S_ISFIFO(mode)) return SpecialFile::fifo;
  if (S_ISCHR(mode)) return SpecialFile::character_device;
  if (S_ISBLK(mode)) return SpecialFile::block_device;
  if (S_ISSOCK(mode)) return SpecialFile::socket;
  return SpecialFile::other;
}

// True for a regular file; otherwise false with the reason.
bool regular(const struct stat& status, std::string& error) {
  if (S_ISREG(status.st_mode)) return true;
  error = S_ISDIR(status.st_mode) ? "the path names a folder, not a file" : refusal_reason(special_of(status.st_mode));
  return false;
}

// A descriptor call interrupted by a signal is repeated.
template <typename Call>
auto retry(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace

bool native_path(std::string_view bytes, fs::path& path, std::string& error) {
  if (bytes.find('\0') != std::string_view::npos) {
    error = "the name holds a zero byte";
    return false;
  }
  path = fs::path(std::string(bytes));
  return true;
}

fs::path resolve_links(const fs::path& path) {
  fs::path current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
    if (length < 0) return current;  // no link (or nothing there yet)
    const fs::path next(std::string(target.data(), static_cast<std::size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current;
}

bool stamp_of(const fs::path& path, FileStamp& stamp, std::string& error) {
  stamp = FileStamp{};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return true;
    return fail(error);
  }
  stamp.exists = true;
  stamp.directory = S_ISDIR(status.st_mode);
  stamp.special = special_of(status.st_mode);
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  stamp.modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  stamp.identity = static_cast<std::uint64_t>(status.st_ino) ^ (static_cast<std::uint64_t>(status.st_dev) << 32);
  return true;
}

File::~File() {
  if (handle_ >= 0) ::close(fd_of(handle_));
}

bool File::open_read(const fs::path& path, std::string& error) {
  // Without O_NONBLOCK opening a FIFO waits for a writer; the type is checked on the open file,
  // so that a path swapped after an earlier look is caught too.
  const int fd = retry([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return fail(error);
  handle_ = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(error);
  if (!regular(status, error)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(error);
  return true;
}

bool File::create_new(const fs::path& path, std::string& error) {
  const int fd = retry([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode); });
  if (fd < 0) return fail(error);
  handle_ = fd;
  return true;
}

bool File::take_attributes_of(const fs::path& original, std::string& error) {
  struct stat status {};
  if (::stat(original.c_str(), &status) != 0) return errno == ENOENT || fail(error);
  const int fd = fd_of(handle_);
  // Only root (or the owner, for a group it belongs to) may give a file away: elsewhere the new
  // file stays the saving user's, as any editor's save leaves it.
  if (retry([&] { return ::fchown(fd, status.st_uid, status.st_gid); }) != 0 && errno != EPERM) return fail(error);
  if (retry([&] { return ::fchmod(fd, status.st_mode & kKeptModeBits); }) != 0) return fail(error);
  return true;
}

std::int64_t File::read_some(std::span<std::uint8_t> bytes, std::string& error) {
  const ssize_t got = retry([&] { return ::read(fd_of(handle_), bytes.data(), bytes.size()); });
  if (got < 0) fail(error);
  return got;
}

bool File::write_all(std::span<const std::uint8_t> bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t put = retry([&] { return ::write(fd_of(handle_), bytes.data(), bytes.size()); });
    if (put < 0) return fail(error);
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return true;
}

bool File::sync(std::string& error) {
  if (retry([&] { return ::fsync(fd_of(handle_)); }) != 0) return fail(error);
  return true;
}

bool File::close(std::string& error) {
  if (handle_ < 0) return true;
  const int fd = fd_of(handle_);
  handle_ = -1;
  // Not repeated on EINTR: the descriptor is gone either way on Linux.
  if (::close(fd) != 0) return fail(error);
  return true;
}

bool replace_file(const fs::path& from, const fs::path& to, std::string& error) {
  // rename replaces whatever has the name; this look comes as late as the system allows.
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) {
    if (!S_ISLNK(status.st_mode) && !regular(status, error)) return false;
  } else if (errno != ENOENT) {
    return fail(error);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(error);
  return true;
}

bool sync_folder(const fs::path& folder, std::string& error) {
  const fs::path name = folder.empty() ? fs::path(".") : folder;
  const int fd = retry([&] { return ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return fail(error);
  const bool synced = retry([&] { return ::fsync(fd); }) == 0;
  if (!synced) fail(error);
  ::close(fd);
  return synced;
}

bool link_or_copy(const fs::path& from, const fs::path& to, std::string& error) {
  struct stat status {};
  if (::stat(from.c_str(), &status) != 0) return fail(error);
  if (!regular(status, error)) return false;
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  File source, copy;
  if (!source.open_read(from, error) || !copy.create_new(to, error) || !copy.take_attributes_of(from, error))
    return false;
  std::vector<std::uint8_t> chunk(kCopyChunkBytes);
  for (;;) {
    const std::int64_t got = source.read_some(chunk, error);
    if (got < 0) return false;
    if (got == 0) break;
    if (!copy.write_all(std::span(chunk).first(static_cast<std::size_t>(got)), error)) return false;
  }
  return copy.sync(error) && copy.close(error);
}

bool remove_file(const fs::path& path, std::string& error) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(error);
  return true;
}

FileLock::~FileLock() { release(); }

bool FileLock::acquire(const fs::path& path, int timeout_ms, std::string& error) {
  release();
  // O_NONBLOCK: a FIFO put at the lock's name must not hold the save up.
  const int fd =
      retry([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, kNewFileMode); });
  if (fd < 0) return fail(error);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // flock locks belong to the open file, so two Database objects of one process exclude each
  // other as well as two processes do.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      fail(error);
      ::close(fd);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "another process holds the lock";
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(kLockRetryStep);
  }
  handle_ = fd;
  return true;
}

void FileLock::release() {
  if (handle_ < 0) return;
  ::close(fd_of(handle_));  // closing drops the lock
  handle_ = -1;
}

std::uint64_t process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace korvel::platform
