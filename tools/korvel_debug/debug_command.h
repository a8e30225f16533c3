#pragma once

// korvel-debug: developer introspection of the engine's tables and positions. Each area adds its
// subcommands to the list in its own file; main.cpp only dispatches.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace korvel::debug {

inline constexpr int kUsageStatus = 2;

using Args = std::vector<std::string>;  // args[0] is the subcommand itself

struct DebugCommand {
  const char* name;
  const char* usage;  // shown by --help, may span lines
  int (*run)(const Args& args);
};

std::vector<DebugCommand> table_commands();
std::vector<DebugCommand> board_commands();
std::vector<DebugCommand> search_commands();
std::vector<DebugCommand> database_commands();

inline int fail(const char* message) {
  std::fprintf(stderr, "korvel-debug: %s\n", message);
  return kUsageStatus;
}

template <typename Number>
bool parse_number(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace korvel::debug
