/*
 * Carries out the file layer with Win32 calls on wide-character paths. A path is screened before
 * it is opened or replaced: special_name judges the name alone, not_a_file adds the attributes,
 * and open_read also checks the type of the opened handle. File and FileLock each own one handle,
 * kept as an integer with -1 for none, and give it up in close, release or the destructor.
 * Failures pass through fail, which reads the thread's last error and so has to run before another
 * system call can change it.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cwctype>
#include <system_error>
#include <thread>
#include <vector>
#include <windows.h>

namespace korvel::platform {

namespace {

namespace fs = std::filesystem;

// A waiting acquire looks at its deadline once per step, so it can give up about 10 ms late.
constexpr auto kLockRetryStep = std::chrono::milliseconds(10);
constexpr DWORD kMaxIoChunk = 1u << 30;  // ReadFile and WriteFile count in 32 bits
// Other handles may read, write, rename or delete the file while one of ours is open. Two
// processes can therefore both open the lock file, and LockFileEx decides between them.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool fail(std::string& error) {
  error = std::system_category().message(static_cast<int>(GetLastError()));
  return false;
}

// INVALID_HANDLE_VALUE is -1 as an integer, so -1 in handle_ cannot be mistaken for an open file.
HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Converts with one code page; false when a byte sequence is not valid text there.
bool to_wide(std::string_view bytes, UINT code_page, std::wstring& wide) {
  // MultiByteToWideChar reports a zero length as an error, so empty text is answered here.
  if (bytes.empty()) {
    wide.clear();
    return true;
  }
  // The first call has no buffer and only returns the number of wide characters needed; the second
  // fills the string. MB_ERR_INVALID_CHARS makes bad bytes fail instead of being replaced, which
  // lets native_path try another code page.
  const int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                         nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<std::size_t>(length), L'\0');
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                             wide.data(), length) == length;
}

// Names the system keeps for devices in every folder ("NUL", "com1.txt", "CONOUT$"), and paths
// in the device namespace (\\.\pipe\..., \\.\PhysicalDrive0): never files.
SpecialFile special_name(const fs::path& path) {
  const std::wstring& whole = path.native();
  if (whole.starts_with(L"\\\\.\\") || whole.starts_with(L"//./")) return SpecialFile::other;
  std::wstring stem = path.filename().native();
  // Cuts at the first dot: "com1.txt" becomes "com1", and "COM1" after the upper-casing below.
  // Without a dot the whole name stays.
  stem = stem.substr(0, stem.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
  static constexpr std::array<const wchar_t*, 6> kDevices = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices)
    if (stem == device) return SpecialFile::character_device;
  // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
  const bool port = stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
                    stem[3] <= L'9';
  return port ? SpecialFile::character_device : SpecialFile::none;
}

// True, with the reason, when the path names a device or a folder; a missing path is a file to be.
bool not_a_file(const fs::path& path, std::string& error) {
  const SpecialFile special = special_name(path);
  if (special != SpecialFile::none) {
    error = refusal_reason(special);
    return true;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A failed look is no objection: the caller's own system call then reports the reason.
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    error = refusal_reason(SpecialFile::character_device);
    return true;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "the path names a folder, not a file";
    return true;
  }
  return false;
}

}  // namespace

bool native_path(std::string_view bytes, fs::path& path, std::string& error) {
  // The size limit protects the cast to int in to_wide. A zero byte would end the name early in
  // calls that take a C string.
  if (bytes.find('\0') != std::string_view::npos || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    error = "the name holds a zero byte or is too long";
    return false;
  }
  // Managers write the path in the console's input code page; without a console (a pipe from a
  // manager that is itself a GUI program) the ANSI page is what the bytes were made in.
  std::wstring wide;
  const UINT console_page = GetConsoleCP();
  // GetConsoleCP gives 0 when there is no console. Bytes that the console page rejects get a
  // second try in the ANSI page.
  if ((console_page != 0 && to_wide(bytes, console_page, wide)) || to_wide(bytes, CP_ACP, wide)) {
    path = fs::path(wide);
    return true;
  }
  error = "the name is not valid text in the console's code page";
  return false;
}

fs::path resolve_links(const fs::path& path) {
  // Only a link is resolved: other paths keep the form the user wrote, for messages.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  // Opening the path follows every link in it; the handle then names the final file.
  HANDLE file = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::vector<wchar_t> name(MAX_PATH + 1);
  DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  // On success the length leaves out the terminator; for a short buffer it is the size needed.
  // With 261 characters of room and 300 needed, the buffer grows to 301 and the call is repeated.
  if (length >= name.size()) {
    name.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(file);
  // Zero means failure, and a length that still does not fit means the name changed between the
  // calls; both fall back to the path as given.
  if (length == 0 || length >= name.size()) return path;
  return fs::path(std::wstring(name.data(), length));
}

bool stamp_of(const fs::path& path, FileStamp& stamp, std::string& error) {
  // Cleared first, so that the return for a missing path leaves exists false.
  stamp = FileStamp{};
  stamp.special = special_name(path);
  if (stamp.special != SpecialFile::none) {
    stamp.exists = true;  // a device is always there; asking the system about it could open it
    return true;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    // A missing file or folder is an answer, not an error.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    return fail(error);
  }
  stamp.exists = true;
  stamp.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) stamp.special = SpecialFile::character_device;
  // Joins the two 32-bit halves: high 1 and low 0 make 4,294,967,296 bytes.
  stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  stamp.modified_ns = static_cast<std::int64_t>(ticks) * 100;
  // No file index is fetched, so same_file_as has to tell files apart by the other fields.
  stamp.identity = 0;
  return true;
}

File::~File() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
}

// Expects a File that holds no handle yet, since handle_ is overwritten.
bool File::open_read(const fs::path& path, std::string& error) {
  if (not_a_file(path, error)) return false;  // opening a device or pipe may already act on it
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(error);
  // Stored before the type check, so that the destructor closes the handle after a refusal too.
  handle_ = reinterpret_cast<std::intptr_t>(file);
  // The open file itself, in case the path was swapped after the look above.
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK: return true;
    case FILE_TYPE_PIPE: error = refusal_reason(SpecialFile::fifo); return false;
    case FILE_TYPE_CHAR: error = refusal_reason(SpecialFile::character_device); return false;
    default: error = refusal_reason(SpecialFile::other); return false;
  }
}

bool File::create_new(const fs::path& path, std::string& error) {
  // CREATE_NEW checks for an existing name and creates the file in one step, so two processes
  // cannot both succeed.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(error);
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

// The new file inherits the folder's access rules, as the file it replaces did.
bool File::take_attributes_of(const fs::path&, std::string&) { return true; }

std::int64_t File::read_some(std::span<std::uint8_t> bytes, std::string& error) {
  DWORD got = 0;
  // A span above 1 GiB is filled only in part by one call; read_exact comes back for the rest.
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kMaxIoChunk));
  if (!ReadFile(handle_of(handle_), bytes.data(), asked, &got, nullptr)) {
    fail(error);
    return -1;
  }
  // A successful ReadFile with a count of 0 is the end of the file.
  return got;
}

bool File::write_all(std::span<const std::uint8_t> bytes, std::string& error) {
  while (!bytes.empty()) {
    DWORD put = 0;
    // A span of 3 GiB takes at least three rounds.
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kMaxIoChunk));
    if (!WriteFile(handle_of(handle_), bytes.data(), asked, &put, nullptr)) return fail(error);
    bytes = bytes.subspan(put);
  }
  return true;
}

bool File::sync(std::string& error) {
  // FlushFileBuffers needs a handle with write access, which create_new asks for and open_read
  // does not.
  if (!FlushFileBuffers(handle_of(handle_))) return fail(error);
  return true;
}

bool File::close(std::string& error) {
  if (handle_ == -1) return true;
  HANDLE file = handle_of(handle_);
  // Reset before the outcome is known, so the destructor does not close the same handle again when
  // CloseHandle fails.
  handle_ = -1;
  if (!CloseHandle(file)) return fail(error);
  return true;
}

bool replace_file(const fs::path& from, const fs::path& to, std::string& error) {
  if (not_a_file(to, error)) return false;
  // Write-through holds the call until the move is on the disk, which is why sync_folder has
  // nothing left to do. Copying is not allowed by the flags, so a move to another volume fails
  // instead of becoming a copy and a delete.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return fail(error);
  return true;
}

bool sync_folder(const fs::path&, std::string&) { return true; }

bool link_or_copy(const fs::path& from, const fs::path& to, std::string& error) {
  if (not_a_file(from, error)) return false;
  // Any failure here, such as a file system without hard links, leads to the copy below.
  if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
  // TRUE makes the copy fail when the target exists, so neither way overwrites a file.
  if (!CopyFileW(from.c_str(), to.c_str(), TRUE)) return fail(error);
  // CopyFileW returns before the copy is on the disk.
  HANDLE copy = CreateFileW(to.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (copy == INVALID_HANDLE_VALUE) return fail(error);
  const bool flushed = FlushFileBuffers(copy);
  // The reason is fetched before CloseHandle can change the last error.
  if (!flushed) fail(error);
  CloseHandle(copy);
  return flushed;
}

bool remove_file(const fs::path& path, std::string& error) {
  if (!DeleteFileW(path.c_str())) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    return fail(error);
  }
  return true;
}

FileLock::~FileLock() { release(); }

bool FileLock::acquire(const fs::path& path, int timeout_ms, std::string& error) {
  // A second acquire on the same object first gives up the lock it holds.
  release();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(error);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The zeroed OVERLAPPED means offset 0, so the lock covers the first byte of the file. Windows
    // can lock a range past the end, so an empty lock file will do.
    OVERLAPPED at{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    const DWORD code = GetLastError();
    // Both codes mean that the byte is locked elsewhere; waiting would not cure another error.
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
      fail(error);
      CloseHandle(file);
      return false;
    }
    // Checked after an attempt, so a timeout of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "another process holds the lock";
      CloseHandle(file);
      return false;
    }
    std::this_thread::sleep_for(kLockRetryStep);
  }
  // Stored only once the lock is held, so release has no handle without a lock to undo.
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

void FileLock::release() {
  if (handle_ == -1) return;
  HANDLE file = handle_of(handle_);
  OVERLAPPED at{};
  // Names the same single byte as acquire. Unlocking explicitly frees it at once, while locks left
  // to the closing of the handle may linger for a moment.
  UnlockFileEx(file, 0, 1, 0, &at);
  CloseHandle(file);
  handle_ = -1;
}

std::uint64_t process_id() { return GetCurrentProcessId(); }

}  // namespace korvel::platform
