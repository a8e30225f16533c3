/*
 * Numbers the order-free combinations of four line codes and keeps one table of weights per rule
 * and colour set. Building runs in a fixed order: the combinations are numbered, each set is
 * filled from the classic class weights, then fitted entries are laid on top. The class tables
 * must be filled beforehand, because the classic weights are looked up through them. Installing a
 * set overwrites the same storage that lookups return references to.
 */
#include "board/learned_evaluation.h"

#include <algorithm>
#include <array>

#include "board/class_table.h"
#include "board/learned_weights.h"
#include "board/threat_weights.h"

namespace korvel {

std::uint16_t combo_of_quadruple[kCodeQuadruples];

namespace {

// The inverse of combo_of_quadruple: the sorted codes behind each combination number, filled by
// build_combo_table.
std::array<std::array<std::uint8_t, 4>, kComboCount> combo_code_list;

// Each code must fit in four bits, or it would spill into its neighbour's.
int quadruple_index(const int codes[4]) { return codes[0] | codes[1] << 4 | codes[2] << 8 | codes[3] << 12; }

}  // namespace

std::optional<Evaluation> evaluation_from_value(std::int64_t value) {
  if (value == 0) return Evaluation::classic;
  if (value == 1) return Evaluation::learned;
  return std::nullopt;
}

const char* evaluation_name(Evaluation evaluation) {
  return evaluation == Evaluation::learned ? "learned" : "classic";
}

// Ranks the sorted quadruples first, then sorts the codes of every index to find its rank. Codes
// 3, 0, 0, 1 in any order sort to 0, 0, 1, 3 and give combination 16.
void build_combo_table() {
  // Combinations are numbered in the order of their sorted codes, so the numbering is fixed
  // and the fitted tables stay valid from build to build.
  static std::uint16_t rank_of_sorted[kCodeQuadruples];
  int next = 0;
  // Each loop starts at the value of the one outside it, so every multiset appears once and next
  // ends at 2380, exactly kComboCount.
  for (int a = 0; a < kCodeValues; ++a)
    for (int b = a; b < kCodeValues; ++b)
      for (int c = b; c < kCodeValues; ++c)
        for (int d = c; d < kCodeValues; ++d) {
          const int codes[4] = {a, b, c, d};
          rank_of_sorted[quadruple_index(codes)] = static_cast<std::uint16_t>(next);
          combo_code_list[next] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                   static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
          ++next;
        }
  for (int index = 0; index < kCodeQuadruples; ++index) {
    int codes[4] = {index & 15, index >> 4 & 15, index >> 8 & 15, index >> 12 & 15};
    // After sorting, codes[3] is the largest, so one comparison checks all four.
    std::sort(codes, codes + 4);
    // Codes beyond the last are never produced; their quadruples read as combination 0.
    combo_of_quadruple[index] = codes[3] < kCodeValues ? rank_of_sorted[quadruple_index(codes)] : 0;
  }
}

void combo_codes(int combo, int codes[4]) {
  for (int k = 0; k < 4; ++k) codes[k] = combo_code_list[combo][k];
}

LearnedSet learned_set_of(Rule rule, Color colour, Color black) {
  switch (rule) {
    case Rule::standard: return LearnedSet::standard;
    case Rule::renju: return colour == black ? LearnedSet::renju_black : LearnedSet::renju_white;
    default: return LearnedSet::freestyle;
  }
}

const char* learned_set_name(LearnedSet set) {
  switch (set) {
    case LearnedSet::standard: return "standard";
    case LearnedSet::renju_black: return "renju-black";
    case LearnedSet::renju_white: return "renju-white";
    default: return "freestyle";
  }
}

LearnedTables classic_tables(Rule rule, bool renju_black) {
  (void)rule;  // the class rules are the same under every rule but for renju's black
  LearnedTables t{};
  for (int combo = 0; combo < kComboCount; ++combo) {
    int codes[4];
    combo_codes(combo, codes);
    const int index = quadruple_index(codes);
    // The flag bit is masked off because the class serves as a weight index; flagged squares get
    // the weight of the class beneath, without the real-three test.
    const int cls = renju_black ? renju_black_class_table[index] & ~kNeedsRealThreeTest : class_table[index];
    t.combo[combo].mover = static_cast<std::int16_t>(class_weight(kMoverWeight, cls));
    t.combo[combo].waiter = static_cast<std::int16_t>(-class_weight(kWaiterWeight, cls));
  }
  t.dense_sixteenths = kDenseScale;
  return t;
}

namespace {

LearnedTables table_sets[kLearnedSetCount];

}  // namespace

const LearnedTables& learned_tables(LearnedSet set) { return table_sets[static_cast<int>(set)]; }

void install_learned_tables(LearnedSet set, const LearnedTables& tables) { table_sets[static_cast<int>(set)] = tables; }

void build_learned_tables() {
  build_combo_table();
  // Listed in the numeric order of LearnedSet, since s indexes both.
  constexpr Rule kSetRule[kLearnedSetCount] = {Rule::freestyle, Rule::standard, Rule::renju, Rule::renju};
  for (int s = 0; s < kLearnedSetCount; ++s) {
    const auto set = static_cast<LearnedSet>(s);
    LearnedTables& t = table_sets[s];
    t = classic_tables(kSetRule[s], set == LearnedSet::renju_black);
    const FittedSet& fitted = fitted_set(set);
    // Zero keeps the kDenseScale set by classic_tables.
    if (fitted.dense_sixteenths != 0) t.dense_sixteenths = fitted.dense_sixteenths;
    for (std::size_t i = 0; i < fitted.count; ++i) {
      const FittedCombo& f = fitted.combos[i];
      // A fitted entry replaces all four weights rather than adding to them, and its combo must be
      // below kComboCount.
      t.combo[f.combo] = {f.mover, f.waiter, f.order, f.block};
    }
  }
}

}  // namespace korvel
