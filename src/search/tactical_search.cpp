// The depth-0 routines: a stand-pat evaluation after a quiet move, and after a threat a search of
// every defence, following forcing sequences until a quiet reply, a proof or no defence.
//
// Defences are made with the board's deferred move: a child cut off by the table never pays for
// placing its stone.
#include <algorithm>

#include "board/class_table.h"
#include "search/move_picker.h"
#include "search/search.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {

constexpr int kNullEvalMirror = 352;

struct LeafProbe {
  TTEntry* entry;
  bool found;
  Value value;
};

LeafProbe probe(const Board& board, int ply) {
  LeafProbe p{};
  p.entry = transposition_table().probe(board.key(), p.found);
  p.value = p.found ? value_from_tt(p.entry->read_value(), ply) : VALUE_NONE;
  return p;
}

// The entry decides the node by itself: deep enough, in range, and on the right side of beta.
bool entry_cuts(const LeafProbe& p, Value beta, int depth) {
  if (!p.found || p.value == VALUE_NONE || p.entry->depth() < depth) return false;
  if (p.value < -VALUE_MATE || p.value > VALUE_MATE) return false;
  return (p.entry->read_bound() & (p.value >= beta ? BOUND_LOWER : BOUND_UPPER)) != 0;
}

int class_for_mover(const Board& board, Move m) {
  const Point p = move_square(m);
  return move_color(m) == kColor1 ? board.class1(p) : board.class2(p);
}

// Places the stone that led here (if it is still pending), then asks the win check.
bool proven_after_placing(Board& board, const LeafProbe& p, int ply, int depth, Value& v) {
  board.apply_deferred_move();
  if (int r = board.win_check(); r != 0) {
    v = proven_value(r, ply);
    p.entry->save_proven(board.key(), value_to_tt(v, ply), depth);
    return true;
  }
  return false;
}

// Stand pat: shared by the zero-window and the PV leaf once the table and the win check have
// had their say.
Value stand_pat(Board& board, SearchStack* ss, const LeafProbe& p, Value beta, int depth) {
  const int ply = ss->ply;
  Value e;
  if (p.found) {
    const Value stored = p.entry->read_eval();
    ss->static_eval = stored != VALUE_NONE ? stored : board.evaluate();
    e = ss->static_eval;
    if (p.entry->depth() >= depth && p.value >= -VALUE_MATE && p.value <= VALUE_MATE &&
        (p.entry->read_bound() & (ss->static_eval < p.value ? BOUND_LOWER : BOUND_UPPER)) != 0)
      e = p.value;
    if (e >= beta) return e;
  } else {
    ss->static_eval =
        (ss - 1)->current_move == NULL_MOVE ? kNullEvalMirror - (ss - 1)->static_eval : board.evaluate();
    e = ss->static_eval;
    if (e >= beta) {
      p.entry->save_first(board.key(), value_to_tt(e, ply), e, BOUND_LOWER);
      return e;
    }
  }
  p.entry->save(board.key(), value_to_tt(e, ply), ss->static_eval, BOUND_UPPER, depth + TTEntry::kDepthOffset, 0);
  return e;
}

// At the ply limit the pending stone is placed first: the state it would leave unplaced has no
// lists or counts for the evaluation to read.
Value evaluate_at_ply_limit(Board& board) {
  board.apply_deferred_move();
  return board.evaluate();
}

}  // namespace

Value leaf_eval(Thread& thread, SearchStack* ss, Value beta, int depth) {
  Board& board = *thread.board;
  ss->current_move = 0;
  (ss + 2)->history_score = 0;
  if (ss->ply >= kMaxPly) return evaluate_at_ply_limit(board);
  if (board.full()) return 0;
  const LeafProbe p = probe(board, ss->ply);
  if (entry_cuts(p, beta, depth)) return p.value;
  Value v;
  if (proven_after_placing(board, p, ss->ply, depth, v)) return v;
  return stand_pat(board, ss, p, beta, depth);
}

Value leaf_eval_pv(Thread& thread, SearchStack* ss, Value beta, int depth) {
  Board& board = *thread.board;
  Move pv[kMaxPvLength + 1];
  pv[0] = 0;
  (ss + 1)->pv = pv;
  ss->pv[0] = 0;
  thread.sel_depth = std::max(thread.sel_depth, ss->ply);
  ss->current_move = 0;
  (ss + 2)->history_score = 0;
  if (ss->ply >= kMaxPly) return evaluate_at_ply_limit(board);
  if (board.full()) return 0;
  const LeafProbe p = probe(board, ss->ply);
  Value v;
  if (proven_after_placing(board, p, ss->ply, depth, v)) return v;
  return stand_pat(board, ss, p, beta, depth);
}

Value threat_search(Thread& thread, SearchStack* ss, Value alpha, Value beta, int depth) {
  Board& board = *thread.board;
  const int ply = ss->ply;
  ss->current_move = 0;
  (ss + 2)->history_score = 0;
  if (board.full() || ply >= kMaxPly) return 0;
  const LeafProbe p = probe(board, ply);
  const Move tt_move = p.found ? p.entry->read_move() : 0;
  if (entry_cuts(p, beta, depth)) return p.value;
  Value v;
  if (proven_after_placing(board, p, ply, depth, v)) return v;
  ss->static_eval = VALUE_NONE;

  MovePicker picker(board, *thread.histories, ss, tt_move);
  Value best = -VALUE_INFINITE;
  while (Move m = picker.next(false)) {
    ss->current_move = m;
    ss->followup = thread.histories->followup_history[history_index(m)];
    const int cls = class_for_mover(board, m);
    board.push_deferred_move(m);
    v = cls <= CLASS_THREE ? -leaf_eval(thread, ss + 1, -alpha, depth - 1)
                           : -threat_search(thread, ss + 1, -beta, -alpha, depth - 1);
    board.undo_move(m);
    if (v <= best) continue;
    if (v > alpha) {
      ss->history_score = std::max(ss->history_score, 0);
      p.entry->save(board.key(), value_to_tt(v, ply), VALUE_NONE, BOUND_LOWER, depth + TTEntry::kDepthOffset, m);
      return v;
    }
    best = v;
  }
  if (best == -VALUE_INFINITE) return ply - VALUE_MATE;  // no defence: lost
  p.entry->save(board.key(), value_to_tt(best, ply), VALUE_NONE, best < beta ? BOUND_UPPER : BOUND_LOWER,
                depth + TTEntry::kDepthOffset, 0);
  return best;
}

Value threat_search_pv(Thread& thread, SearchStack* ss, Value alpha, Value beta, int depth) {
  Board& board = *thread.board;
  const int ply = ss->ply;
  Move pv[kMaxPvLength + 1];
  pv[0] = 0;
  (ss + 1)->pv = pv;
  ss->pv[0] = 0;
  thread.sel_depth = std::max(thread.sel_depth, ply);
  ss->current_move = 0;
  (ss + 2)->history_score = 0;
  if (board.full() || ply >= kMaxPly) return 0;
  const LeafProbe p = probe(board, ply);
  const Move tt_move = p.found ? p.entry->read_move() : 0;
  Value v;
  if (proven_after_placing(board, p, ply, depth, v)) return v;
  ss->static_eval = VALUE_NONE;

  MovePicker picker(board, *thread.histories, ss, tt_move);
  Value best = -VALUE_INFINITE;
  Move best_move = 0;
  while (Move m = picker.next(false)) {
    ss->current_move = m;
    ss->followup = thread.histories->followup_history[history_index(m)];
    const int cls = class_for_mover(board, m);
    board.push_deferred_move(m);
    v = cls <= CLASS_THREE ? -leaf_eval_pv(thread, ss + 1, -alpha, depth - 1)
                           : -threat_search_pv(thread, ss + 1, -beta, -alpha, depth - 1);
    board.undo_move(m);
    if (v <= best) continue;
    if (v <= alpha) {
      best = v;
      continue;
    }
    int n = 0;
    ss->pv[n++] = m;
    for (const Move* child = pv; *child != 0 && n < kMaxPvLength; ++child) ss->pv[n++] = *child;
    ss->pv[n] = 0;
    if (v >= beta) {
      ss->history_score = std::max(ss->history_score, 0);
      p.entry->save(board.key(), value_to_tt(v, ply), VALUE_NONE, BOUND_LOWER, depth + TTEntry::kDepthOffset, m);
      return v;
    }
    best_move = m;
    alpha = v;
    best = v;
  }
  if (best == -VALUE_INFINITE) return ply - VALUE_MATE;
  const Bound bound = best >= beta ? BOUND_LOWER : best_move != 0 ? BOUND_EXACT : BOUND_UPPER;
  p.entry->save(board.key(), value_to_tt(best, ply), VALUE_NONE, bound, depth + TTEntry::kDepthOffset, best_move);
  return best;
}

}  // namespace korvel
