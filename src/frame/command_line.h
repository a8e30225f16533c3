#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

// What the command-line words ask for.
struct StartupOptions {
  int log_level = 2;
  bool bench = false;
  bool pondering = false;
  std::int64_t thread_count = 1;
  std::int64_t multi_pv = 1;
  std::string database_path;
};

// Words are matched case-insensitively and whole. THREADS, MULTIPV and DATABASE consume the next
// word whatever it is; unknown words are skipped silently.
StartupOptions parse_command_line(const std::vector<std::string>& words);

}  // namespace korvel
