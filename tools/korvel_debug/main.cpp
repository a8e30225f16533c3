/*
 * Gathers the subcommands of every area into one list, then either prints their help or runs the
 * one whose name equals the first argument. The chosen function gets the whole argument list, its
 * own name at index 0, and what it returns becomes the exit status.
 */
#include <cstdio>

#include "debug_command.h"

namespace {

std::vector<korvel::debug::DebugCommand> all_commands() {
  // This order is the order in the help text, and with two equal names the earlier one would run.
  auto commands = korvel::debug::table_commands();
  for (auto& command : korvel::debug::board_commands()) commands.push_back(command);
  for (auto& command : korvel::debug::renju_commands()) commands.push_back(command);
  for (auto& command : korvel::debug::learned_commands()) commands.push_back(command);
  for (auto& command : korvel::debug::search_commands()) commands.push_back(command);
  for (auto& command : korvel::debug::database_commands()) commands.push_back(command);
  return commands;
}

void print_usage(const std::vector<korvel::debug::DebugCommand>& commands) {
  std::puts("usage: korvel-debug COMMAND [ARGUMENTS]\n\ncommands:");
  for (const auto& command : commands) std::printf("  %s\n", command.usage);
  std::puts("  --help\n      this text\n\nSIZE is N for an N x N board or WxH (width x height), each 5..20.");
}

}  // namespace

int main(int argc, char* argv[]) {
  korvel::debug::Args args(argv + 1, argv + argc);
  auto commands = all_commands();
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    print_usage(commands);
    // Both cases print the same text, but a call without a command counts as a usage error and
    // returns 2, while an explicit --help returns 0.
    return args.empty() ? korvel::debug::kUsageStatus : 0;
  }
  for (const auto& command : commands)
    if (args[0] == command.name) return command.run(args);
  std::fprintf(stderr, "korvel-debug: unknown command '%s' (try --help)\n", args[0].c_str());
  return korvel::debug::kUsageStatus;
}
