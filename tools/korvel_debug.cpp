// korvel-debug: developer introspection of the engine's tables and positions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <charconv>

#include "search/reductions.h"
#include "tt/transposition_table.h"

namespace {

void print_usage() {
  std::puts(
      "usage: korvel-debug COMMAND [ARGUMENTS]\n"
      "\n"
      "commands:\n"
      "  --help             this text\n"
      "  tt-size BYTES      clusters and table bytes the sizing rule gives a budget\n"
      "  reduction CAUTION PV|SCOUT IMPROVING DEPTH COUNT\n"
      "                     one cell of the late-move reduction table");
}

// ---- Table commands: transposition-table sizing and reductions ----

template <typename Number>
bool parse_number(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

int run_tt_size(const std::vector<std::string>& args) {
  std::uint64_t budget = 0;
  if (args.size() != 2 || !parse_number(args[1], budget)) {
    std::fputs("usage: korvel-debug tt-size BYTES\n", stderr);
    return 2;
  }
  const std::uint32_t clusters = korvel::cluster_count_for_budget(budget);
  std::printf("clusters %u bytes %llu\n", clusters,
              static_cast<unsigned long long>(std::uint64_t{clusters} * sizeof(korvel::TTCluster)));
  return 0;
}

int run_reduction(const std::vector<std::string>& args) {
  unsigned caution = 0;
  int improving = 0, depth = 0, count = 0;
  const bool valid = args.size() == 6 && parse_number(args[1], caution) && caution <= korvel::kMaxCautionFactor &&
                     (args[2] == "PV" || args[2] == "SCOUT") && parse_number(args[3], improving) &&
                     (improving == 0 || improving == 1) && parse_number(args[4], depth) &&
                     parse_number(args[5], count);
  if (!valid) {
    std::fputs("usage: korvel-debug reduction CAUTION(0-4) PV|SCOUT IMPROVING(0|1) DEPTH COUNT\n", stderr);
    return 2;
  }
  korvel::init_reductions(caution);
  const auto kind = args[2] == "PV" ? korvel::PV_REDUCTION : korvel::SCOUT_REDUCTION;
  std::printf("%d\n", korvel::reduction(kind, improving == 1, depth, count));
  return 0;
}

// ---- End of table commands ----

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    print_usage();
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "tt-size") return run_tt_size(args);      // table commands
  if (args[0] == "reduction") return run_reduction(args);  // table commands
  std::fprintf(stderr, "korvel-debug: unknown command '%s' (try --help)\n", args[0].c_str());
  return 2;
}
