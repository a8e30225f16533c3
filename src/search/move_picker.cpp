#include "search/move_picker.h"

#include <algorithm>
#include <climits>

#include "board/class_table.h"

namespace korvel {

namespace {

Move side_color_bits(const Board& board) { return board.side_to_move() ? kColorBits1 : kColorBits2; }

// A move's score in the high half and the complement of its place in the list in the low half:
// the largest key belongs to the first of the highest scores.
constexpr std::int64_t kPlaceBits = 0xffffffff;
std::int64_t pick_key(std::int32_t score, std::int64_t place) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(score)) << 32) |
         (kPlaceBits - place);
}
std::int64_t place_of(std::int64_t key) { return kPlaceBits - (key & kPlaceBits); }

}  // namespace

// A move from the table, a killer or a counter may come from another position: it is used only
// when its square is on this board, empty, and its colour is the side to move's. Otherwise a
// stale move could fall off a smaller board or give the wrong side a stone.
bool MovePicker::usable_tt_move(Move m) const {
  const Point p = move_square(m);
  return m != 0 && board_.on_board(p) && board_.stone(p) == 0 && (m & 0xc00) == side_color_bits(board_);
}

MovePicker::MovePicker(const Board& board, const HistoryTables& histories, SearchStack* ss, Move tt_move,
                       bool must_defend)
    : board_(board), histories_(histories), ss_(ss) {
  counter_ = histories.counter_moves[history_index((ss - 1)->current_move)];
  killer_ = ss->killer;
  if (usable_tt_move(tt_move)) {
    tt_move_ = tt_move;
    stage_ = must_defend ? DEFENCE_TT_MOVE : TT_MOVE;
  } else {
    stage_ = must_defend ? GENERATE_DEFENCES : GENERATE_MAIN;
  }
}

MovePicker::MovePicker(const Board& board, const HistoryTables& histories, SearchStack* ss, Move tt_move)
    : board_(board), histories_(histories), ss_(ss) {
  if (usable_tt_move(tt_move)) {
    tt_move_ = tt_move;
    stage_ = DEFENCE_TT_MOVE;
  } else {
    stage_ = GENERATE_DEFENCES;
  }
}

void MovePicker::begin_list(ScoredMove* end) {
  cur_ = list_;
  end_ = end;
  // Follow-up rows of our own and the opponent's recent moves; a missing row adds nothing.
  const std::int16_t* f1 = (ss_ - 1)->followup;
  const std::int16_t* f2 = (ss_ - 2)->followup;
  const std::int16_t* f4 = (ss_ - 4)->followup;
  const std::int16_t* f6 = (ss_ - 6)->followup;
  for (ScoredMove* item = list_; item != end_; ++item) {
    const std::uint32_t i = history_index(item->move);
    std::int32_t score =
        histories_.move_history[i] + board_.position_value(move_square(item->move)) + board_.order_weight(item->move);
    if (f1) score += f1[i];
    if (f2) score += f2[i];
    if (f4) score += f4[i];
    if (f6) score += f6[i] / 2;
    item->score = score;
  }
}

// The first of the highest-scored moves left. The scan is a plain maximum over pick keys, without
// a branch per move: whether a move beats the best so far is close to a coin toss and
// mispredicted often.
Move MovePicker::select_best() {
  while (cur_ != end_) {
    const std::int64_t count = end_ - cur_;
    std::int64_t best_key = INT64_MIN;
    for (std::int64_t i = 0; i < count; ++i) best_key = std::max(best_key, pick_key(cur_[i].score, i));
    ScoredMove* best = cur_ + place_of(best_key);
    const Move m = best->move;
    *best = *cur_;
    ++cur_;
    const Point p = move_square(m);
    if (marked(p)) continue;
    mark(p);
    return m;
  }
  return 0;
}

bool side_holds_strongest_threat(const Board& board) {
  const BoardState& st = board.state();
  const std::uint16_t* us = board.side_to_move() ? st.class_count1 : st.class_count2;
  const std::uint16_t* them = board.side_to_move() ? st.class_count2 : st.class_count1;
  for (int c = CLASS_FIVE; c >= CLASS_WIN_FOUR; --c) {
    if (us[c] > 0) return true;  // our highest; every opponent class above it was seen first
    if (them[c] > 0) return false;
  }
  return false;
}

bool MovePicker::usable_extra_move(Move m) {
  if (m == 0) return false;
  const Point p = move_square(m);
  if (!board_.on_board(p)) return false;
  const bool already = marked(p);
  mark(p);
  return !already && board_.stone(p) == 0 && (m & 0xc00) == side_color_bits(board_);
}

Move MovePicker::next_candidate(bool skip_quiets) {
  switch (stage_) {
    case TT_MOVE:
      stage_ = GENERATE_MAIN;
      return tt_move_;

    case GENERATE_MAIN:
      for (auto& word : tried_squares_) word = 0;
      if (tt_move_ != 0) mark(move_square(tt_move_));
      begin_list(generate_attacks(board_, list_));
      stage_ = MAIN_MOVES;
      [[fallthrough]];

    case MAIN_MOVES:
      if (Move m = select_best()) return m;
      if (side_holds_strongest_threat(board_)) {
        stage_ = EXHAUSTED;
        return 0;
      }
      stage_ = KILLER;
      [[fallthrough]];

    case KILLER:
      stage_ = COUNTER_MOVE;
      if (usable_extra_move(killer_)) return killer_;
      [[fallthrough]];

    case COUNTER_MOVE:
      stage_ = GENERATE_QUIETS;
      if (usable_extra_move(counter_)) return counter_;
      [[fallthrough]];

    case GENERATE_QUIETS:
      if (skip_quiets) return 0;
      begin_list(generate_area_moves(board_, list_));
      stage_ = QUIET_MOVES;
      [[fallthrough]];

    case QUIET_MOVES:
      if (skip_quiets) return 0;
      return select_best();

    case DEFENCE_TT_MOVE:
      stage_ = GENERATE_DEFENCES;
      return tt_move_;

    case GENERATE_DEFENCES: {
      for (auto& word : tried_squares_) word = 0;
      if (tt_move_ != 0) mark(move_square(tt_move_));
      const BoardState& st = board_.state();
      // A five on the board ends the game: there is nothing left to defend.
      const bool five = st.class_count1[CLASS_FIVE] != 0 || st.class_count2[CLASS_FIVE] != 0;
      begin_list(five ? list_ : generate_threat_moves(board_, list_));
      stage_ = DEFENCE_MOVES;
      [[fallthrough]];
    }

    case DEFENCE_MOVES:
      return select_best();

    case EXHAUSTED:
      return 0;
  }
  return 0;
}

}  // namespace korvel
