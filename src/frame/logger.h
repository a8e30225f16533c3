#pragma once

namespace korvel {

// The process-wide logger setting. No component writes log lines (standard output carries
// protocol lines only); the level is recorded and the log directory is made ready at start-up.
namespace Logger {

enum Level { TRACE = 0, DEBUG = 1, INFO = 2, WARN = 3, ERROR = 4 };

inline constexpr int kDirectoryCapacity = 128;

// Stores the level and creates the current log directory when it is missing. A failure to create
// it (read-only working directory, a plain file of that name) is ignored. A given directory text
// replaces the stored one afterwards, cut to 127 characters.
void init(int level, const char* directory = nullptr);

int level();
const char* directory();

}  // namespace Logger

}  // namespace korvel
