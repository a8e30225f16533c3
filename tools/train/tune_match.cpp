/*
 * Plays two weightings of the threat classes against each other and counts the points. Class
 * weights are first spread into full table sets, one entry per combination; a pair then plays one
 * opening twice with the colours swapped. Both sides share one board and one installed table set,
 * so the mover's tables are swapped in before each search.
 */
#include "tune_match.h"

#include <memory>

#include "board/board.h"
#include "board/threat_weights.h"
#include "search/fixed_search.h"
#include "self_play.h"
#include "tt/transposition_table.h"

namespace korvel::train {

ClassWeights classic_class_weights() {
  ClassWeights w;
  for (int k = 0; k < kWeightedClasses; ++k) {
    w.mover[k] = kMoverWeight[k];
    w.waiter[k] = kWaiterWeight[k];
  }
  w.dense_sixteenths = kDenseScale;
  return w;
}

TableSets tables_from_class_weights(const ClassWeights& weights) {
  TableSets t = compiled_table_sets();
  for (int s = 0; s < kLearnedSetCount; ++s) {
    const auto set = static_cast<LearnedSet>(s);
    for (int combo = 0; combo < kComboCount; ++combo) {
      ComboWeights& cw = t.sets[s].combo[combo];
      cw.mover = static_cast<std::int16_t>(class_weight(weights.mover.data(), combo_class(set, combo)));
      // A class weight of 300 is stored as -300 here: the waiter's threats count against the side
      // to move.
      cw.waiter = static_cast<std::int16_t>(-class_weight(weights.waiter.data(), combo_class(set, combo)));
    }
    t.sets[s].dense_sixteenths = weights.dense_sixteenths;
  }
  return t;
}

namespace {

// Returns the winner, or kEmpty for a draw.
Color play_game(const TuneOptions& options, const TableSets& black, const TableSets& white,
                const std::vector<Point>& opening) {
  std::unique_ptr<Board> board = Board::create(options.size, options.size);
  board->set_rule(options.rule);
  board->set_black(kColor1);
  board->set_evaluation(Evaluation::learned);
  for (Point p : opening) {
    // A repeated point is skipped without passing the turn, so the next stone keeps the colour.
    if (board->stone(p) != 0) continue;
    board->make_move(move_of(p, board->color_to_move()));
  }
  while (!board->full()) {
    const Color mover = board->color_to_move();
    install(mover == kColor1 ? black : white);
    board->reload_tables();
    transposition_table().clear();
    const FixedSearchResult r = search_fixed_nodes(*board, options.nodes);
    const Move m = move_of(move_square(r.best_move), mover);
    // Tested before the move is played: a search that gives no move, or a taken square, ends the
    // game as a draw.
    if (r.best_move == 0 || board->stone(move_square(m)) != 0) return kEmpty;
    if (board->forbidden(m)) return mover == kColor1 ? kColor2 : kColor1;
    board->make_move(m);
    if (has_five(*board, mover)) return mover;
  }
  return kEmpty;
}

int half_points(Color winner, Color side) { return winner == kEmpty ? 1 : winner == side ? 2 : 0; }

}  // namespace

int play_pair(const TuneOptions& options, const TableSets& a, const TableSets& b, const std::vector<Point>& opening) {
  // If `a` wins as black and draws as white, the pair gives 2 + 1 = 3.
  return half_points(play_game(options, a, b, opening), kColor1) + half_points(play_game(options, b, a, opening), kColor2);
}

}  // namespace korvel::train
