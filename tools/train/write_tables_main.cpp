// korvel-write-tables: the ends of a fit.
//
//   korvel-write-tables init RULE OUT [FREEZE]
//                                             the starting weights of a fit under RULE (0, 1, 4):
//                                             the classic weights as `index weight` lines; FREEZE
//                                             lists the combinations below a four's class, which
//                                             the fit keeps (fitted, they made the engine weaker)
//   korvel-write-tables compiled RULE OUT     the same from the tables compiled into the engine (the
//                                             last generation), for a fit that goes on from them
//   korvel-write-tables source OUT [--compiled] [WEIGHTS ...] [--note TEXT]
//                                             the engine's compiled tables (a C++ source, usually
//                                             src/board/learned_weights.cpp): the classic weights
//                                             (or with --compiled the tables compiled in now, the
//                                             move-ordering weights and the other rules' sets
//                                             included) with every WEIGHTS file laid over them
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "board/class_table.h"
#include "board/pattern_table.h"
#include "board/rule.h"
#include "learned_features.h"
#include "weights_file.h"

using namespace korvel;
using namespace korvel::train;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: korvel-write-tables init RULE OUT [FREEZE]\n"
               "       korvel-write-tables compiled RULE OUT\n"
               "       korvel-write-tables source OUT [--compiled] [WEIGHTS ...] [--note TEXT]\n");
  return 2;
}

int fail(const std::string& error) {
  std::fprintf(stderr, "korvel-write-tables: %s\n", error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  build_pattern_tables();
  build_class_table();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto rule_sets = [](const std::string& word) -> std::optional<SetRange> {
    if (word != "0" && word != "1" && word != "4") return std::nullopt;
    return sets_of_rule(*rule_from_value(std::stoi(word)));
  };
  if ((args.size() == 3 || args.size() == 4) && args[0] == "init") {
    const auto range = rule_sets(args[1]);
    if (!range) return usage();
    const auto [first, last] = *range;
    if (auto error = write_weights(args[2], classic_table_sets(), first, last)) return fail(*error);
    if (args.size() == 4) {
      std::ofstream freeze(args[3]);
      for (int set = first; set <= last; ++set)
        for (int combo = 0; combo < kComboCount; ++combo)
          if (combo_class(static_cast<LearnedSet>(set), combo) < CLASS_FOUR)
            for (Role role : {Role::mover, Role::waiter})
              freeze << feature_index(static_cast<LearnedSet>(set), role, combo) << '\n';
      if (!freeze) return fail("cannot write " + args[3]);
    }
    return 0;
  }
  if (args.size() == 3 && args[0] == "compiled") {
    const auto range = rule_sets(args[1]);
    if (!range) return usage();
    if (auto error = write_weights(args[2], compiled_table_sets(), range->first, range->last)) return fail(*error);
    return 0;
  }
  if (args.size() >= 2 && args[0] == "source") {
    TableSets tables = classic_table_sets();
    std::string note = "no fit: the classic weights";
    for (std::size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--compiled") {  // start from the compiled tables instead, every rule's
        tables = compiled_table_sets();
        continue;
      }
      if (args[i] == "--note") {
        if (++i == args.size()) return usage();
        note = args[i];
        continue;
      }
      if (auto error = read_weights(args[i], tables)) return fail(*error);
    }
    if (auto error = write_table_source(args[1], tables, note)) return fail(*error);
    return 0;
  }
  return usage();
}
