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
  // EVALUATION n: the value as INFO EVALUATION takes it, saturated to 32 bits (unset: the build's
  // default evaluation).
  std::optional<std::int64_t> evaluation_value;
};

// The value of a RULE or EVALUATION word that is no number: one that asks for nothing this engine
// plays.
inline constexpr std::int64_t kUnreadableValue = -1;

// Words are matched case-insensitively and whole. THREADS, MULTIPV, DATABASE, RULE and EVALUATION
// consume the next word whatever it is; unknown words are skipped silently.
StartupOptions parse_command_line(const std::vector<std::string>& words);

}  // namespace korvel
