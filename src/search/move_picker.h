#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/movegen.h"
#include "search/history.h"
#include "search/search_stack.h"

namespace korvel {

// True when the side to move holds the strongest of the winning threats (classes 8 to 10) on the
// board: then only its own threat moves matter, and killers and quiet squares are not tried.
bool side_holds_strongest_threat(const Board& board);

// Hands out the moves of one node best first, generating them in stages so that an early cutoff
// saves the rest. Lives in the node's stack frame and allocates nothing.
class MovePicker {
 public:
  enum Stage : int {
    TT_MOVE = 0,
    GENERATE_MAIN = 1,
    MAIN_MOVES = 2,
    KILLER = 3,
    COUNTER_MOVE = 4,
    GENERATE_QUIETS = 5,
    QUIET_MOVES = 6,
    DEFENCE_TT_MOVE = 7,
    GENERATE_DEFENCES = 8,
    DEFENCE_MOVES = 9,
    EXHAUSTED = 10,
  };

  // A node of the alpha-beta search; must_defend selects the defence stages.
  MovePicker(const Board& board, const HistoryTables& histories, SearchStack* ss, Move tt_move, bool must_defend);
  // A node of the tactical search: defence stages only.
  MovePicker(const Board& board, const HistoryTables& histories, SearchStack* ss, Move tt_move);

  // The next move, or 0 when none is left. skip_quiets is read on every call. A move forbidden
  // for its colour is never handed out.
  Move next(bool skip_quiets) {
    Move m;
    do m = next_candidate(skip_quiets);
    while (m != 0 && board_.forbidden(m));
    return m;
  }

  Stage stage() const { return stage_; }

  // The largest list a node can need: the defence generator's bound covers the other two.
  static constexpr int kListCapacity = kMaxThreatMoves;

 private:
  Move next_candidate(bool skip_quiets);
  bool usable_tt_move(Move m) const;
  bool usable_extra_move(Move m);  // killer or counter
  void mark(Point p) { tried_squares_[point_y(p)] |= 1u << point_x(p); }
  bool marked(Point p) const { return tried_squares_[point_y(p)] >> point_x(p) & 1; }
  void begin_list(ScoredMove* end);
  Move select_best();

  const Board& board_;
  const HistoryTables& histories_;
  SearchStack* ss_;
  Move counter_ = 0;
  Move tt_move_ = 0;
  Move killer_ = 0;
  Stage stage_ = EXHAUSTED;
  ScoredMove* cur_ = nullptr;
  ScoredMove* end_ = nullptr;
  std::uint32_t tried_squares_[kMaxBoardSize] = {};
  ScoredMove list_[kListCapacity];
};

}  // namespace korvel
