#pragma once

// The learned evaluation, an opt-in beside the classic one. Every square's four line codes of one
// colour combine into one pattern combination: the codes as a multiset, since a shape is worth
// the same whichever of the four lines carries it. Fitted tables give each combination a weight
// for the side to move (mover) and for the side that waits (waiter), and a move-ordering weight.
// The board keeps the weight sums incrementally, touching only the squares whose codes a move
// changes.
//
// Why these sizes: the 14 pattern codes give 2380 multisets of four. One entry holds the three
// weights of a combination in 8 bytes, so the tables of both colours in play (two sets of 19 KiB)
// sit in the first- and second-level caches beside the pattern tables, and the combination of a
// code quadruple is one read from a 128 KiB index laid out like the class table.

#include <cstdint>
#include <optional>

#include "board/rule.h"
#include "board/types.h"

namespace korvel {

enum class Evaluation : std::uint8_t { classic = 0, learned = 1 };

// The value of INFO EVALUATION and the EVALUATION word: 0 classic, 1 learned; others are refused.
std::optional<Evaluation> evaluation_from_value(std::int64_t value);
const char* evaluation_name(Evaluation evaluation);  // "classic", "learned"

inline constexpr int kCodeValues = 14;     // pattern codes 0..13
inline constexpr int kComboCount = 2380;  // multisets of four codes out of fourteen
inline constexpr int kCodeQuadruples = 1 << 16;

// The combination of four codes, indexed like the class table (code0 | code1 << 4 | ...).
extern std::uint16_t combo_of_quadruple[kCodeQuadruples];
void build_combo_table();
inline int combo_of(int code0, int code1, int code2, int code3) {
  return combo_of_quadruple[code0 | code1 << 4 | code2 << 8 | code3 << 12];
}
// The four codes of a combination, smallest first.
void combo_codes(int combo, int codes[4]);

struct ComboWeights {
  std::int16_t mover;   // evaluation: a square of the side to move
  std::int16_t waiter;  // evaluation: a square of the side that waits (usually negative)
  std::int16_t order;   // move ordering: a move onto the square, for the mover's combination
  std::int16_t block;   // move ordering: the same move, for the combination it takes from the opponent
};

// One colour's tables under one rule. The dense weight scales the classic incremental term
// (stone values and positions) in sixteenths.
struct LearnedTables {
  ComboWeights combo[kComboCount];
  std::int32_t dense_sixteenths;
};
inline constexpr int kDenseScale = 16;

// The table sets: freestyle, standard, renju black, renju white.
enum class LearnedSet : std::uint8_t { freestyle = 0, standard = 1, renju_black = 2, renju_white = 3 };
inline constexpr int kLearnedSetCount = 4;
LearnedSet learned_set_of(Rule rule, Color colour, Color black);
const char* learned_set_name(LearnedSet set);

// Built at start-up (build_class_table calls it): the classic weights with the fitted entries
// compiled into the engine laid over them. Read-only afterwards, shared by every board.
void build_learned_tables();
const LearnedTables& learned_tables(LearnedSet set);
// Replaces one set, for the training tools (which play with tables read from a fit) and tests.
// Boards read the new tables once they select their tables again (a new evaluation or rule, or
// Board::reload_tables).
void install_learned_tables(LearnedSet set, const LearnedTables& tables);

// The classic evaluation's threat weights written as combination weights (each combination
// weighed by its threat class; a zero ordering weight): the starting point of every fit, and a
// table set with which the learned evaluation equals the classic one where classes follow from
// the codes alone.
LearnedTables classic_tables(Rule rule, bool renju_black);

}  // namespace korvel
