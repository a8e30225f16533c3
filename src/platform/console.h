#pragma once

#include <cstddef>

// The engine's only contact with the process's standard streams. Unbuffered raw reads and whole
// writes keep protocol lines intact and never leave a C stdio lock held by the detached reader
// thread when the process exits.
namespace korvel::platform {

// One-time process set-up (on POSIX: a manager that closes its end of the pipe must not kill
// the engine with SIGPIPE; the failed write is simply ignored).
void init_process();

// Reads up to `capacity` bytes from standard input. Returns the count read, 0 at end of input,
// -1 on an error that will not go away.
long read_stdin(char* buffer, std::size_t capacity);

// Writes all `size` bytes to standard output. Returns false when the stream is gone.
bool write_stdout(const char* data, std::size_t size);

// Writes all bytes to standard error (fatal conditions, and timing traces at the TRACE level).
void write_stderr(const char* data, std::size_t size);

}  // namespace korvel::platform
