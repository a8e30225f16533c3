#pragma once

#include <cstdint>
#include <optional>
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
  // RULE n: the value as INFO RULE takes it (unset: freestyle).
  std::optional<std::int64_t> rule_value;
};

inline constexpr std::int64_t kUnreadableRule = -1;

// Words are matched case-insensitively and whole. THREADS, MULTIPV, DATABASE and RULE consume the
// next word whatever it is; unknown words are skipped silently.
StartupOptions parse_command_line(const std::vector<std::string>& words);

}  // namespace korvel
