// The learned evaluation of a position beside the classic one, and the pattern combinations and
// weights it adds up, square by square.
#include <cstdio>
#include <optional>
#include <string>

#include "board/board.h"
#include "board/class_table.h"
#include "board/forbidden.h"
#include "board/pattern_table.h"
#include "debug_command.h"
#include "protocol/text_forms.h"

namespace korvel::debug {

namespace {

// Every line through a square far from the stones reads NONE: such squares are counted, not listed.
constexpr int kQuietCode = NONE;

// Finds the set by address, not by content: a pointer matches only if it is the very object
// learned_tables returns for that set. Anything else, a null pointer included, reads "none".
const char* set_name_of(const LearnedTables* tables) {
  for (int s = 0; s < kLearnedSetCount; ++s)
    if (tables == &learned_tables(static_cast<LearnedSet>(s))) return learned_set_name(static_cast<LearnedSet>(s));
  return "none";
}

// True only when all four line codes are NONE; a single other code makes the square worth listing.
bool quiet(int combo) {
  int codes[4];
  combo_codes(combo, codes);
  for (int code : codes)
    if (code != kQuietCode) return false;
  return true;
}

// Reads the weights from the table set the board holds for this colour, so the same combo number
// can print different weights for the two colours. It dereferences that pointer unchecked;
// run_learned calls it after the rule and the learned evaluation are set.
void print_combo(const std::string& where, const Board& board, Color colour, int combo) {
  int codes[4];
  combo_codes(combo, codes);
  const ComboWeights& w = board.learned_tables_of(colour)->combo[combo];
  std::printf("%s colour %d combo %d codes %d %d %d %d mover %d waiter %d order %d block %d\n", where.c_str(), colour,
              combo, codes[0], codes[1], codes[2], codes[3], w.mover, w.waiter, w.order, w.block);
}

int run_learned(const Args& args) {
  int height = 0, width = 0;
  if (args.size() < 2 || !parse_size(args[1], height, width)) return fail("learned needs a SIZE (try --help)");
  std::size_t moves_end = args.size();
  Rule rule = Rule::freestyle;
  // The rule is looked for only with four words or more: the command, SIZE, RULE and its number.
  // "learned 15 RULE 4" has exactly four, so moves_end drops to 2 and no moves are played. With
  // three words, the last but one would be SIZE itself.
  if (args.size() >= 4 && to_upper(args[args.size() - 2]) == "RULE") {
    std::int64_t value = 0;
    // Text that is no number and a number that names no rule both end as an empty optional, so one
    // message covers both.
    const std::optional<Rule> asked = parse_number(args.back(), value) ? rule_from_value(value) : std::nullopt;
    if (!asked) return fail("RULE takes 0 (freestyle), 1 (standard) or 4 (renju)");
    rule = *asked;
    // Takes RULE and its number out of the range of moves; play_on_board would otherwise reject
    // them as bad moves.
    moves_end -= 2;
  }
  build_pattern_tables();
  build_class_table();
  auto board = Board::create(height, width);
  board->set_rule(rule);
  if (!play_on_board(args, 2, moves_end, *board)) return kUsageStatus;
  board->settle_black();
  // evaluate() follows the evaluation set on the board, so the classic value has to be taken
  // before the switch on the next line. The call to evaluate() further down then gives the learned
  // one.
  const Value classic = board->evaluate();
  board->set_evaluation(Evaluation::learned);

  std::printf("board %dx%d ply %d colour %d to move rule %s\n", width, height, board->ply(), board->color_to_move(),
              rule_name(rule));
  print_board_rows(height, width, [&](Point p) {
    const std::uint32_t s = board->stone(p);
    return s == kColorBits1 ? 'X' : s == kColorBits2 ? 'O' : '.';
  });
  std::printf("evaluate classic %d learned %d\n", classic, board->evaluate());
  const BoardState& st = board->state();
  // Colours count from 1 and the sums from 0, hence colour - 1.
  for (Color colour : {kColor1, kColor2})
    std::printf("colour %d tables %s dense %d/%d mover_sum %d waiter_sum %d\n", colour,
                set_name_of(board->learned_tables_of(colour)), board->learned_tables_of(colour)->dense_sixteenths,
                kDenseScale, st.mover_sum[colour - 1], st.waiter_sum[colour - 1]);
  // The word of the last quiet square stands for all of them: a quiet square has NONE on every
  // line for both colours, so each has the same two combinations.
  int quiet_squares = 0;
  std::uint32_t quiet_word = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Point p = make_point(x, y);
      if (board->stone(p) != 0) continue;
      const std::uint32_t word = board->combo_word(p);
      // One word carries both colours' combinations. A square that is quiet for one colour only is
      // still listed, with a line for each.
      if (quiet(Board::combo_of_colour(word, kColor1)) && quiet(Board::combo_of_colour(word, kColor2))) {
        ++quiet_squares;
        quiet_word = word;
        continue;
      }
      for (Color colour : {kColor1, kColor2}) print_combo(point_text(p), *board, colour, Board::combo_of_colour(word, colour));
    }
  std::printf("quiet squares %d\n", quiet_squares);
  // Without a quiet square quiet_word is still its initial 0, which belongs to no square looked
  // at, so nothing is shown for it.
  if (quiet_squares > 0)
    for (Color colour : {kColor1, kColor2}) print_combo("quiet", *board, colour, Board::combo_of_colour(quiet_word, colour));
  return 0;
}

}  // namespace

std::vector<DebugCommand> learned_commands() {
  return {
      {"learned",
       "learned SIZE [Y,X ...] [RULE n]\n      plays the moves (colours alternate from colour 1) on a SIZE board under the rule\n"
       "      (0 freestyle, the default, 1 standard, 4 renju) and prints the board picture, both\n"
       "      evaluations of the side to move (evaluate classic S1 learned S2), each colour's table\n"
       "      set, dense scale and weight sums, then for every empty square and colour one line:\n"
       "      Y,X colour K combo N codes C0 C1 C2 C3 mover M waiter W order O block B (the four line\n"
       "      codes of the square's pattern combination, smallest first, and its weights). Squares\n"
       "      where every line reads NONE (code 1) for both colours are only counted (quiet squares)\n"
       "      and their combination shown once per colour",
       run_learned},
  };
}

}  // namespace korvel::debug
