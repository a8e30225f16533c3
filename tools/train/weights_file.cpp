/*
 * Moves table sets between the text of a fit, the engine's installed tables and C++ source.
 * Reading lays a file over sets the caller has already filled; writing prints a range of sets as
 * text, or just the differences from the classic weights as source. In memory a weight is found by
 * set, combo and role, in the text by a single feature index, and feature_name and feature_index
 * convert between the two.
 */
#include "weights_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "board/class_table.h"
#include "learned_features.h"

namespace korvel::train {

namespace {

// Indexed by LearnedSet, so the order must follow that enum; renju comes twice because black and
// white have their own sets.
constexpr Rule kSetRule[kLearnedSetCount] = {Rule::freestyle, Rule::standard, Rule::renju, Rule::renju};

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
std::int16_t clamp16(long long v) {
  return static_cast<std::int16_t>(std::max<long long>(std::numeric_limits<std::int16_t>::min(),
                                                       std::min<long long>(std::numeric_limits<std::int16_t>::max(), v)));
}

}  // namespace

TableSets classic_table_sets() {
  TableSets t;
  for (int s = 0; s < kLearnedSetCount; ++s)
    t.sets[s] = classic_tables(kSetRule[s], static_cast<LearnedSet>(s) == LearnedSet::renju_black);
  return t;
}

std::optional<std::string> read_weights(const std::string& path, TableSets& tables) {
  std::ifstream in(path);
  if (!in) return "cannot read " + path;
  // Edits go to this copy, and `tables` is assigned only after the last line, so an early return
  // leaves the caller's sets as they were.
  TableSets result = tables;
  bool named[kLearnedSetCount] = {};
  std::optional<long long> dense;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string index;
    double weight = 0;
    if (!(fields >> index)) continue;
    if (!(fields >> weight)) return path + ":" + std::to_string(number) + ": a weight is missing";
    const long long rounded = std::llround(weight);
    if (index == "dense") {
      dense = rounded;
      continue;
    }
    // The number already read as the weight is the set here: `order 1 7 50` gives combo 7 of set 1
    // the ordering weight 50. Such a line does not mark its set as named, so it alone does not
    // bring in the dense weight.
    if (index == "order" || index == "block") {  // `order SET COMBO W`: the move-ordering weights
      long long combo = 0, w = 0;
      const long long set = std::llround(weight);
      if (!(fields >> combo >> w) || set < 0 || set >= kLearnedSetCount || combo < 0 || combo >= kComboCount)
        return path + ":" + std::to_string(number) + ": a bad " + index + " line";
      ComboWeights& cw = result.sets[set].combo[combo];
      (index == "order" ? cw.order : cw.block) = clamp16(w);
      continue;
    }
    char* end = nullptr;
    const long value = std::strtol(index.c_str(), &end, 10);
    // The whole word has to be a number: `12x` stops strtol at the x and is refused.
    if (end == index.c_str() || *end != 0 || value < 0 || value >= kFeatureCount)
      return path + ":" + std::to_string(number) + ": no feature index: " + index;
    const FeatureName f = feature_name(static_cast<int>(value));
    ComboWeights& w = result.sets[static_cast<int>(f.set)].combo[f.combo];
    (f.role == Role::mover ? w.mover : w.waiter) = clamp16(rounded);
    named[static_cast<int>(f.set)] = true;
  }
  // Applied after the loop because a dense line may come before the features that name its sets;
  // of several dense lines the last one counts.
  if (dense)
    for (int s = 0; s < kLearnedSetCount; ++s)
      if (named[s]) result.sets[s].dense_sixteenths = static_cast<std::int32_t>(*dense);
  tables = result;
  return std::nullopt;
}

std::optional<std::string> write_weights(const std::string& path, const TableSets& tables, int first_set, int last_set) {
  std::ofstream out(path);
  if (!out) return "cannot write " + path;
  out << "# index weight: " << learned_set_name(static_cast<LearnedSet>(first_set)) << " to "
      << learned_set_name(static_cast<LearnedSet>(last_set)) << "\n";
  // One line stands for the whole range, with the value of its first set.
  out << "dense " << tables.sets[first_set].dense_sixteenths << "\n";
  for (int s = first_set; s <= last_set; ++s)
    for (int combo = 0; combo < kComboCount; ++combo) {
      if (combo == kOccupiedCombo) continue;
      const ComboWeights& w = tables.sets[s].combo[combo];
      out << feature_index(static_cast<LearnedSet>(s), Role::mover, combo) << ' ' << w.mover << '\n';
      out << feature_index(static_cast<LearnedSet>(s), Role::waiter, combo) << ' ' << w.waiter << '\n';
    }
  return out ? std::nullopt : std::optional<std::string>("cannot write " + path);
}

std::optional<std::string> write_table_source(const std::string& path, const TableSets& tables, const std::string& note) {
  const TableSets classic = classic_table_sets();
  std::ostringstream src;
  src << "// Written by korvel-write-tables: " << note << "\n"
      << "#include \"board/learned_weights.h\"\n\nnamespace korvel {\n\nnamespace {\n\n";
  std::size_t counts[kLearnedSetCount] = {};
  for (int s = 0; s < kLearnedSetCount; ++s) {
    src << "const FittedCombo kFitted" << s << "[] = {\n";
    for (int combo = 0; combo < kComboCount; ++combo) {
      const ComboWeights& w = tables.sets[s].combo[combo];
      const ComboWeights& c = classic.sets[s].combo[combo];
      if (w.mover == c.mover && w.waiter == c.waiter && w.order == c.order && w.block == c.block) continue;
      src << "    {" << combo << ", " << w.mover << ", " << w.waiter << ", " << w.order << ", " << w.block << "},\n";
      ++counts[s];
    }
    // C++ has no empty arrays, so a set without differences gets a filler row, while its count
    // stays 0 in kFittedSets.
    if (counts[s] == 0) src << "    {0, 0, 0, 0, 0},\n";
    src << "};\n\n";
  }
  src << "const FittedSet kFittedSets[kLearnedSetCount] = {\n";
  for (int s = 0; s < kLearnedSetCount; ++s)
    src << "    {kFitted" << s << ", " << counts[s] << ", " << tables.sets[s].dense_sixteenths << "},  // "
        << learned_set_name(static_cast<LearnedSet>(s)) << "\n";
  src << "};\n\n}  // namespace\n\n"
      << "const FittedSet& fitted_set(LearnedSet set) { return kFittedSets[static_cast<int>(set)]; }\n\n"
      << "}  // namespace korvel\n";
  std::ofstream out(path);
  if (!out) return "cannot write " + path;
  out << src.str();
  return out ? std::nullopt : std::optional<std::string>("cannot write " + path);
}

// Both ends are inclusive. Renju's range relies on its two sets being neighbours in LearnedSet.
SetRange sets_of_rule(Rule rule) {
  switch (rule) {
    case Rule::standard: return {static_cast<int>(LearnedSet::standard), static_cast<int>(LearnedSet::standard)};
    case Rule::renju: return {static_cast<int>(LearnedSet::renju_black), static_cast<int>(LearnedSet::renju_white)};
    default: return {static_cast<int>(LearnedSet::freestyle), static_cast<int>(LearnedSet::freestyle)};
  }
}

TableSets compiled_table_sets() {
  TableSets tables;
  for (int s = 0; s < kLearnedSetCount; ++s) tables.sets[s] = learned_tables(static_cast<LearnedSet>(s));
  return tables;
}

// Looks the class up by the combination's four codes, so the class tables must be built first. For
// renju's black the kNeedsRealThreeTest flag is masked off, leaving a plain class that can be
// compared with CLASS_FOUR.
int combo_class(LearnedSet set, int combo) {
  int codes[4];
  combo_codes(combo, codes);
  const int index = code_index(codes[0], codes[1], codes[2], codes[3]);
  return set == LearnedSet::renju_black ? renju_black_class_table[index] & ~kNeedsRealThreeTest : class_table[index];
}

// Replaces the tables of every set at once; play_game follows it with reload_tables() on the board
// in use.
void install(const TableSets& tables) {
  for (int s = 0; s < kLearnedSetCount; ++s) install_learned_tables(static_cast<LearnedSet>(s), tables.sets[s]);
}

}  // namespace korvel::train
