/*
 * Moves raw bytes through the Win32 standard handles, in pieces small enough for the 32-bit counts
 * of ReadFile and WriteFile.
 */
#include "platform/console.h"

#include <windows.h>

namespace korvel::platform {

void init_process() {}

long read_stdin(char* buffer, std::size_t capacity) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD got = 0;
  // A larger capacity is cut to 0x10000000 bytes (256 MiB); a plain cast would lose the high bits
  // of a 64-bit size.
  DWORD want = capacity > 0x10000000u ? 0x10000000u : static_cast<DWORD>(capacity);
  if (!ReadFile(in, buffer, want, &got, nullptr)) {
    // A closed pipe is the normal end of input for a child process.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(got);
}

static bool write_all(DWORD which, const char* data, std::size_t size) {
  HANDLE out = GetStdHandle(which);
  while (size > 0) {
    DWORD chunk = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(out, data, chunk, &written, nullptr)) return false;
    // Advances by what was written, not by what was asked, so a partial write loses nothing.
    data += written;
    size -= written;
  }
  return true;
}

bool write_stdout(const char* data, std::size_t size) { return write_all(STD_OUTPUT_HANDLE, data, size); }

void write_stderr(const char* data, std::size_t size) { write_all(STD_ERROR_HANDLE, data, size); }

}  // namespace korvel::platform
