// Pattern windows, positions, threat classes, evaluation and move generation.
#include <cstdio>
#include <cstring>

#include "board/class_table.h"
#include "board/pattern_table.h"
#include "debug_command.h"

namespace korvel::debug {

namespace {

bool parse_window(const std::string& text, std::uint32_t& window) {
  if (text.size() != static_cast<std::size_t>(kWindowCells)) return false;
  window = 0;
  for (int k = 0; k < kWindowCells; ++k) {
    const char* found = std::strchr(".XOW", text[k]);
    if (found == nullptr || text[k] == '\0') return false;
    window |= static_cast<std::uint32_t>(found - ".XOW") << (2 * k);
  }
  return true;
}

int run_pattern(const Args& args) {
  std::uint32_t window = 0;
  if (args.size() != 2 || !parse_window(args[1], window))
    return fail("pattern takes one window of nine characters from . X O W (try --help)");
  build_pattern_tables();
  const PatternEntry& e = pattern_table[window];
  std::printf("window %s\n", args[1].c_str());
  std::printf("colour 1: code %d word 0x%04x value %d\n", e.code1, e.word1, e.value1);
  std::printf("colour 2: code %d word 0x%04x value %d\n", e.code2, e.word2, e.value2);
  std::printf("update mask 0x%03x\n", update_table[window]);
  return 0;
}

}  // namespace

std::vector<DebugCommand> board_commands() {
  return {
      {"pattern",
       "pattern WINDOW\n      nine cells of a line, each one of . X O W (empty, colour 1, colour 2, wall), the\n"
       "      centre fifth: both colours' pattern codes, pattern words and stone values, and the\n"
       "      update mask of the window",
       run_pattern},
  };
}

}  // namespace korvel::debug
