// korvel-debug: developer introspection of the engine's tables and positions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/class_table.h"
#include "board/pattern_table.h"

namespace korvel {
namespace {

constexpr int kUsageStatus = 2;

void print_usage() {
  std::puts(
      "usage: korvel-debug COMMAND [ARGUMENTS]\n"
      "\n"
      "commands:\n"
      "  pattern WINDOW     nine cells of a line, each one of . X O W (empty, colour 1, colour 2,\n"
      "                     wall), the centre fifth: prints both colours' pattern codes, pattern\n"
      "                     words and stone values, and the update mask of the window\n"
      "  --help             this text");
}

int fail(const char* message) {
  std::fprintf(stderr, "korvel-debug: %s\n", message);
  return kUsageStatus;
}

// Packs the window into two bits per cell, cell k at bits 2k and 2k+1, with the character's place
// in .XOW as its value: X........ gives 1 and .O....... gives 2 << 2 = 8. A wrong length leaves
// window untouched, while a bad character leaves it partly filled, so callers use it only after
// true.
bool parse_window(const std::string& text, std::uint32_t& window) {
  if (text.size() != static_cast<std::size_t>(kWindowCells)) return false;
  window = 0;
  for (int k = 0; k < kWindowCells; ++k) {
    const char* found = std::strchr(".XOW", text[k]);
    // strchr also finds the zero that ends the set; taken as a cell it would give 4 and spill into
    // the bits of the next one.
    if (found == nullptr || text[k] == '\0') return false;
    window |= static_cast<std::uint32_t>(found - ".XOW") << (2 * k);
  }
  return true;
}

int run_pattern(const std::vector<std::string>& args) {
  std::uint32_t window = 0;
  if (args.size() != 2 || !parse_window(args[1], window))
    return fail("pattern takes one window of nine characters from . X O W (try --help)");
  // The lookups below read global tables, which have to be filled first.
  build_pattern_tables();
  const PatternEntry& e = pattern_table[window];
  std::printf("window %s\n", args[1].c_str());
  std::printf("colour 1: code %d word 0x%04x value %d\n", e.code1, e.word1, e.value1);
  std::printf("colour 2: code %d word 0x%04x value %d\n", e.code2, e.word2, e.value2);
  std::printf("update mask 0x%03x\n", update_table[window]);
  return 0;
}

}  // namespace
}  // namespace korvel

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    korvel::print_usage();
    // Help that was asked for succeeds; a bare call prints the same text but returns 2.
    return args.empty() ? korvel::kUsageStatus : 0;
  }
  if (args[0] == "pattern") return korvel::run_pattern(args);
  std::fprintf(stderr, "korvel-debug: unknown command '%s' (try --help)\n", args[0].c_str());
  return korvel::kUsageStatus;
}
