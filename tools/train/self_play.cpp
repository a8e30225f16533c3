#include "self_play.h"

#include <algorithm>
#include <memory>
#include <random>

#include "board/board.h"
#include "board/class_table.h"
#include "search/fixed_search.h"
#include "tt/transposition_table.h"

namespace korvel::train {

bool has_five(const Board& board, Color c) {
  const BoardState& st = board.state();
  return (c == kColor1 ? st.class_count1 : st.class_count2)[CLASS_FIVE] != 0;
}

namespace {

// A random opening: stones alternate from black (colour 1) on empty squares near the centre,
// none of them forbidden for black, none making a five.
void place_opening(Board& board, const SelfPlayOptions& options, std::mt19937_64& rng, GameRecord& record) {
  std::uniform_int_distribution<int> stones(options.min_opening_stones, options.max_opening_stones);
  std::uniform_int_distribution<int> offset(-options.opening_radius, options.opening_radius);
  const int count = stones(rng);
  const int centre = options.size / 2;
  for (int placed = 0, tries = 0; placed < count && tries < 1000; ++tries) {
    const int x = std::clamp(centre + offset(rng), 0, options.size - 1);
    const int y = std::clamp(centre + offset(rng), 0, options.size - 1);
    const Point p = make_point(x, y);
    if (board.stone(p) != 0) continue;
    const Move m = move_of(p, board.color_to_move());
    if (board.forbidden(m)) continue;
    board.make_move(m);
    if (has_five(board, move_color(m))) {
      board.undo_move(m);
      continue;
    }
    record.moves.push_back(m);
    ++placed;
  }
  record.opening_stones = static_cast<int>(record.moves.size());
}

std::int16_t clamp_score(Value v) { return static_cast<std::int16_t>(std::clamp<Value>(v, -32000, 32000)); }

}  // namespace

GameRecord play_game(const SelfPlayOptions& options, std::uint32_t game) {
  std::mt19937_64 rng(options.seed * 0x9e3779b97f4a7c15ULL + game);
  std::unique_ptr<Board> board = Board::create(options.size, options.size);
  board->set_rule(options.rule);
  board->set_black(kColor1);
  board->set_evaluation(options.evaluation);
  // Each game starts from an empty table, so that a game depends on its seed alone.
  transposition_table().clear();
  GameRecord record;
  place_opening(*board, options, rng, record);
  std::vector<Color> movers;
  while (!board->full()) {
    const Color mover = board->color_to_move();
    const FixedSearchResult r = search_fixed_nodes(*board, options.nodes);
    // The sample is by default the end of the principal variation: the kind of position the
    // static evaluation is asked about at the search's leaves, where the threats the root still
    // shows have been played out. A variation that ends in a decided position teaches nothing.
    int played = 0;
    if (!options.sample_root)
      for (Move pv : r.pv) {
        if (pv == 0 || board->stone(move_square(pv)) != 0 || move_color(pv) != board->color_to_move()) break;
        board->make_move(pv);
        ++played;
      }
    if (board->win_check() == 0) {
      Sample s;
      s.ply = static_cast<std::uint8_t>(std::min(board->ply(), 255));
      s.score = clamp_score(played % 2 == 0 ? r.completed_score : -r.completed_score);
      s.features = position_features(*board);
      record.samples.push_back(std::move(s));
      movers.push_back(board->color_to_move());
    }
    for (const Move* pv = r.pv.data() + played; pv != r.pv.data(); ) board->undo_move(*--pv);
    const Move m = move_of(move_square(r.best_move), mover);
    if (r.best_move == 0 || board->stone(move_square(m)) != 0) break;  // nothing left to play
    if (auto choice = policy_sample(*board, m, game)) record.policy.push_back(std::move(*choice));
    board->make_move(m);
    record.moves.push_back(m);
    if (has_five(*board, mover)) {
      record.winner = mover;
      break;
    }
  }
  for (std::size_t i = 0; i < record.samples.size(); ++i)
    record.samples[i].result = static_cast<std::int8_t>(record.winner == kEmpty ? 0 : record.winner == movers[i] ? 1 : -1);
  return record;
}

}  // namespace korvel::train
