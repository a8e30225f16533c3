#pragma once

// A fit's weights as text, `index weight` per line (index a feature index or the word `dense`),
// `order SET COMBO W` and `block SET COMBO W` for the move-ordering weights, `#` comments: read
// into table sets, and written as the engine's compiled tables.

#include <optional>
#include <string>

#include "board/learned_evaluation.h"

namespace korvel::train {

struct TableSets {
  LearnedTables sets[kLearnedSetCount];
};

// The classic weights of every set, as every fit starts from.
TableSets classic_table_sets();

// Lays the weights of `path` over `tables`. The dense weight goes to every set the file names a
// feature of. An error (a missing file, a bad line) is returned as text; nothing is changed then.
std::optional<std::string> read_weights(const std::string& path, TableSets& tables);

// Writes `index weight` lines for every set (the dense weight once per rule), the starting
// point of a fit; combinations of occupied squares are left out, their weight stays 0.
std::optional<std::string> write_weights(const std::string& path, const TableSets& tables, int first_set, int last_set);

// Writes the C++ source of the compiled tables: the entries that differ from the classic weights.
std::optional<std::string> write_table_source(const std::string& path, const TableSets& tables, const std::string& note);

void install(const TableSets& tables);

// The table sets a rule plays with: renju's black and white, one set for the other rules.
struct SetRange {
  int first;
  int last;
};
SetRange sets_of_rule(Rule rule);
// The compiled tables of every set.
TableSets compiled_table_sets();

// The threat class of a combination as the classic evaluation weighs it in a set.
int combo_class(LearnedSet set, int combo);

}  // namespace korvel::train
