/*
 * Moves raw bytes through the standard POSIX descriptors, repeating calls that a signal
 * interrupted; both writers share one loop.
 */
#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace korvel::platform {

// With SIGPIPE ignored, writing to a closed pipe returns an error, which write_all turns into
// false.
void init_process() { std::signal(SIGPIPE, SIG_IGN); }

long read_stdin(char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

static bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A pipe may take fewer bytes than offered, so the next round starts at the first unwritten
    // one.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_stdout(const char* data, std::size_t size) { return write_all(STDOUT_FILENO, data, size); }

void write_stderr(const char* data, std::size_t size) { write_all(STDERR_FILENO, data, size); }

}  // namespace korvel::platform
