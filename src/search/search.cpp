// The alpha-beta search below the root: principal-variation nodes and zero-window nodes.
#include "search/search.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "board/class_table.h"
#include "board/zobrist.h"
#include "search/move_picker.h"
#include "search/move_stats.h"
#include "search/reductions.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {

// Tuned constants of the node rules; each trades search effort against the risk of missing a move.
constexpr int kStaticFutilityDepth = 6;
// Margin per ply of depth, less the improving discount. At depth 3 an improving node needs an
// evaluation of beta + (220 - 40) * 3 = beta + 540 to be cut.
constexpr int kStaticFutilityMargin = 220;
constexpr int kStaticFutilityImproving = 40;
constexpr int kNullMoveDepthMargin = 33;
constexpr int kNullMoveBase = 299;
constexpr int kNullMoveImproving = 55;
constexpr int kNullReductionSlope = 67;
constexpr int kNullReductionBase = 823;
constexpr int kNullReductionScale = 256;
constexpr int kNullExtraReductionCap = 751;
constexpr int kNullExtraReductionStep = 188;
constexpr int kNullVerifyDepth = 11;
constexpr int kNullEvalMirror = 352;  // a child of a null move evaluates as this minus its parent
constexpr int kSingularDepth = 8;
constexpr int kSingularTtDepthMargin = 3;
constexpr int kMaxMoveCountDepth = 15;
constexpr int kMaxReductionIndex = 63;
constexpr int kFutilityLmrDepth = 6;
constexpr int kFutilityPerDepth = 512;
constexpr int kFutilityBase = 16;
constexpr int kThreatFutilityDepth = 6;
constexpr int kThreatFutilityBase = 128;
constexpr int kThreatFutilityPerDepthSquared = 212;
constexpr int kHistoryScoreBase = 4150;
constexpr int kHistoryReductionDivisor = 9950;
constexpr int kBusyParentMoveCount = 17;
constexpr int kIidDepth = 6;
constexpr int kFollowupBonusDepth = 4;
constexpr int kMaxSearchedMoves = 64;
constexpr Move kPlayedBits = 0xfff;

// Only the low twelve bits count, so two moves that differ in higher marker bits are the same move
// here.
bool same_move(Move a, Move b) { return ((a ^ b) & kPlayedBits) == 0; }
bool stop_requested() { return thread_pool().stop.load(std::memory_order_relaxed); }
bool carries_five_mark(Move m) { return (m & kFiveMark) != 0; }

// Threat class of the move's square for the side about to play it.
int class_for_mover(const Board& board, Move m) {
  const Point p = move_square(m);
  return move_color(m) == kColor1 ? board.class1(p) : board.class2(p);
}

// The row is picked by the move just made. Nodes further down index it with their own moves
// through ss->followup, both to score moves and to learn.
std::int16_t* followup_row(HistoryTables& h, Move m) { return h.followup_history[history_index(m)]; }

// What a node learns from its table probe.
struct TableProbe {
  TTEntry* entry;
  bool found;
  Move move = 0;
  Value value = VALUE_NONE;
  int depth = 0;
  std::uint8_t bound = BOUND_NONE;
};

TableProbe probe_table(const Board& board, int ply, Move excluded) {
  TableProbe probe{};
  probe.entry = transposition_table().probe(board.key(), probe.found);
  // With an excluded move the key is still that of the whole node, so the entry's move, value and
  // depth are left at their defaults. Depth 0 then keeps the entry from answering the singular
  // test, which runs at depth 4 or more. found stays true, so the stored evaluation can still be
  // reused.
  if (probe.found && (excluded & kPlayedBits) == 0) {
    probe.value = value_from_tt(probe.entry->read_value(), ply);
    probe.move = probe.entry->read_move();
    probe.depth = probe.entry->depth();
    probe.bound = probe.entry->read_bound();
  } else if (probe.found) {
    probe.bound = probe.entry->read_bound();
  }
  return probe;
}

// A value above the reference needs the lower-bound bit, one below it the upper-bound bit. A bound
// with both bits set passes either way.
bool bound_allows(std::uint8_t bound, bool lower) { return (bound & (lower ? BOUND_LOWER : BOUND_UPPER)) != 0; }

// A proven result from the win check: stored unconditionally as exact.
Value store_proven(const Board& board, TTEntry* entry, int r, int ply, int depth) {
  const Value v = proven_value(r, ply);
  entry->save_proven(board.key(), value_to_tt(v, ply), depth);
  return v;
}

// Static evaluation of a node without a table entry, recorded so that the next visit skips it.
Value fresh_static_eval(Board& board, SearchStack* ss, TTEntry* entry) {
  // After a pass the stones are unchanged, so the parent's evaluation is mirrored instead of
  // computed: a parent at 100 gives 352 - 100 = 252. search_scout passes only at nodes that have a
  // static evaluation.
  const Value eval = (ss - 1)->current_move == NULL_MOVE ? kNullEvalMirror - (ss - 1)->static_eval : board.evaluate();
  entry->save_first(board.key(), VALUE_NONE, eval, BOUND_NONE);
  return eval;
}

struct NodeEval {
  bool must_defend;
  bool improving;
  Value eval;  // the static evaluation, or the table's bound on the node where it is tighter
};

// Whether the node must answer a threat, its static evaluation (stored in ss->static_eval; none
// for a node that must defend) and whether it improves on the position two plies earlier.
NodeEval evaluate_node(Board& board, SearchStack* ss, const TableProbe& tt) {
  NodeEval e{};
  e.must_defend = board.must_defend();
  // eval stays 0 on this path, and both searches read it only when must_defend is false. Setting
  // improving gives the node the roomier move-count limits and spares it the extra scout
  // reduction.
  if (e.must_defend) {
    ss->static_eval = VALUE_NONE;
    e.improving = true;
    return e;
  }
  Value static_eval;
  if (tt.found) {
    const Value stored = tt.entry->read_eval();
    static_eval = stored != VALUE_NONE ? stored : board.evaluate();
    e.eval = static_eval;
    // With a static evaluation of 50, a table value of 120 replaces it if it is a lower bound; as
    // a pure upper bound it says nothing new and 50 stays.
    if (tt.value != VALUE_NONE && bound_allows(tt.bound, static_eval < tt.value)) e.eval = tt.value;
  } else {
    static_eval = fresh_static_eval(board, ss, tt.entry);
    e.eval = static_eval;
  }
  // The raw evaluation is kept here, not the table-tightened one, because nodes two plies deeper
  // compare theirs with it.
  ss->static_eval = static_eval;
  e.improving = static_eval >= (ss - 2)->static_eval || (ss - 2)->static_eval == VALUE_NONE;
  return e;
}

// A quiet node whose evaluation beats beta by a depth-scaled margin is not searched further.
bool static_futility_cut(Value eval, bool improving, int depth, Value beta) {
  return depth <= kStaticFutilityDepth &&
         eval - (kStaticFutilityMargin - kStaticFutilityImproving * improving) * depth >= beta &&
         eval < VALUE_SHORTCUT_LIMIT;
}

// Moves that cannot change the result are skipped before they are made. Returns true to skip.
bool prune_move(SearchStack* ss, Move m, int cls, bool must_defend, bool improving,
                int depth, int new_depth, int move_count, int fmc, Value alpha, bool& skip_quiets, bool pv_node) {
  // When a threat must be answered, only moves up to CLASS_THREE are open to the count and
  // futility rules. Elsewhere the class does not matter.
  const bool prunable = !must_defend || cls <= CLASS_THREE;
  if (prunable && move_count >= fmc && !carries_five_mark(m)) {
    // The picker reads this at its next call: it then stops before the quiet moves, while attacks,
    // the killer and the counter move still come. The defence stages ignore it.
    skip_quiets = true;
    return true;
  }
  if (prunable) {
    const int r = pv_node ? pv_reduction(improving, std::min(depth, kMaxReductionIndex), std::min(move_count, kMaxReductionIndex))
                          : scout_reduction(improving, std::min(depth, kMaxReductionIndex), std::min(move_count, kMaxReductionIndex));
    const int lmr_depth = std::max(new_depth - r, 0);
    // The move is judged by the depth it would get after reduction. At reduced depth 2 it is
    // skipped when static_eval + 1024 - 16 does not exceed alpha, that is, when alpha is at least
    // 1008 above the evaluation.
    if (lmr_depth <= kFutilityLmrDepth) return ss->static_eval + kFutilityPerDepth * lmr_depth - kFutilityBase <= alpha;
    const std::uint32_t i = history_index(m);
    const std::int16_t* f1 = (ss - 1)->followup;
    const std::int16_t* f2 = (ss - 2)->followup;
    // Deeper moves go only when both recent follow-up histories speak against them. A missing row
    // counts as negative, so one negative row is enough when the other is absent.
    return (f1 == nullptr || f1[i] < 0) && (f2 == nullptr || f2[i] < 0);
  }
  if (depth <= kThreatFutilityDepth) {
    const int margin = kThreatFutilityPerDepthSquared * depth * depth;
    const int t = ss->static_eval == VALUE_NONE ? -margin : ss->static_eval + kThreatFutilityBase - margin - alpha;
    return t < 0;
  }
  return false;
}

// The reduced zero-window search of a late move. Returns the depth it searched at.
int reduced_search(Thread& thread, SearchStack* ss, Move m, bool improving, int depth, int new_depth, int move_count,
                   Value alpha, bool pv_node, Value& v) {
  const HistoryTables& h = *thread.histories;
  const int capped_depth = std::min(depth, kMaxReductionIndex);
  const int capped_count = std::min(move_count, kMaxReductionIndex);
  int r = pv_node ? pv_reduction(improving, capped_depth, capped_count) : scout_reduction(improving, capped_depth, capped_count);
  if ((ss - 1)->move_count > kBusyParentMoveCount) --r;
  const std::uint32_t i = history_index(m);
  int hs = h.move_history[i] - kHistoryScoreBase;
  if (const std::int16_t* f = (ss - 1)->followup) hs += f[i];
  if (const std::int16_t* f = (ss - 2)->followup) hs += f[i];
  if (const std::int16_t* f = (ss - 4)->followup) hs += f[i];
  // Stored before the child runs, because the child reads it as (ss - 1)->history_score when it
  // sets its own reductions.
  ss->history_score = hs;
  if ((ss - 1)->history_score >= 0) ++r;
  if (hs >= 0) --r;
  // Division truncates toward zero. With hs = 20000 the line above takes one ply off and this one
  // two more; with hs = -20000 the move is reduced two plies further.
  r -= hs / kHistoryReductionDivisor;
  // Clamping keeps good history from turning into an extension. Both callers come here with depth
  // 3 or more, so new_depth is at least 2 and the depth searched lies between 1 and new_depth.
  r = std::max(r, 0);
  const int d = std::max(new_depth - r, 1);
  v = -search_scout(thread, ss + 1, -alpha - 1, -alpha, d, false);
  return d;
}

// The full-depth zero-window search of a move, or the depth-0 routine that fits its class.
Value full_depth_scout(Thread& thread, SearchStack* ss, int cls, Value alpha, int new_depth) {
  if (new_depth > 0) return -search_scout(thread, ss + 1, -alpha - 1, -alpha, new_depth, false);
  if (cls <= CLASS_THREE) return -leaf_eval(thread, ss + 1, -alpha, 0);
  return -threat_search(thread, ss + 1, -alpha - 1, -alpha, 0);
}

// The table's move is singular when every other move, searched at half depth with the table's
// move excluded, stays below its score by a margin: then it earns one more ply.
bool singular(Thread& thread, SearchStack* ss, const TableProbe& tt, Move m, Move excluded, int depth, Value bound) {
  // A non-zero excluded move means that this node is itself a singular test, so tests never nest
  // at one node. The table value must be a lower bound from a search at most three plies
  // shallower.
  if (depth < kSingularDepth || std::abs(tt.value) > VALUE_MATE - 1 || !same_move(m, tt.move) || excluded != 0 ||
      !bound_allows(tt.bound, true) || tt.depth < depth - kSingularTtDepthMargin)
    return false;
  // The test searches the same position on the same stack frame, and the callee picks the excluded
  // move up from there. It has to be cleared afterwards, or a later search on this frame would
  // leave the move out too.
  ss->excluded_move = m;
  const Value v = search_scout(thread, ss, bound - 1, bound, depth / 2, true);
  ss->excluded_move = 0;
  return v < bound;
}

void make_search_move(Thread& thread, SearchStack* ss, Move m) {
  Board& board = *thread.board;
  // Set after the singular test, whose search on this frame resets both fields. The child needs
  // them for its counter move and follow-up scores.
  ss->current_move = m;
  ss->followup = followup_row(*thread.histories, m);
  // The child's key is worked out ahead of the move, so that the table line can load while the
  // board is being updated.
  transposition_table().prefetch(board.key() ^ zobrist_of(m));
  board.make_move(m);
}

// A cutoff: learn from it and record the lower bound.
Value cutoff(Thread& thread, SearchStack* ss, TTEntry* entry, Move m, Value v, int depth, const Move* searched,
             int searched_count, Move excluded) {
  HistoryTables& h = *thread.histories;
  ss->history_score = std::max(ss->history_score, 0);
  update_move_stats(h, ss, m, searched, searched_count, stat_bonus(depth));
  const Move previous = (ss - 1)->current_move;
  // A parent move count of 1 means that a move ranked first has been refuted. Its follow-up
  // entries go down, by the bonus of one ply deeper.
  if ((ss - 1)->move_count == 1 && is_real_move(previous)) update_followups(ss - 1, previous, -stat_bonus(depth + 1));
  // A search with a move left out covers only part of the node but shares its key, so saving it
  // would pass a partial result off as the node's own.
  if (excluded == 0)
    entry->save(thread.board->key(), value_to_tt(v, ss->ply), ss->static_eval, BOUND_LOWER, depth + TTEntry::kDepthOffset, m);
  return v;
}

// No move could be searched: lost when a threat had to be answered, drawn otherwise.
Value no_moves(Thread& thread, SearchStack* ss, TTEntry* entry, bool must_defend, Value alpha, Value beta, int depth,
               Move excluded) {
  // Only the excluded move exists. alpha is below the bound that singular() tests against, so that
  // move counts as singular.
  if (excluded != 0) return alpha;
  // A loss at ply 6 scores 6 - VALUE_MATE, above one at ply 4, so the losing side prefers to hold
  // out longer.
  const Value v = must_defend ? ss->ply - VALUE_MATE : 0;
  entry->save(thread.board->key(), value_to_tt(v, ss->ply), ss->static_eval, v >= beta ? BOUND_LOWER : BOUND_UPPER,
              depth + TTEntry::kDepthOffset, 0);
  return v;
}

void reward_previous_move(SearchStack* ss, int depth) {
  // The node failed low, so the move that led to it did well and its follow-up entries go up.
  // Shallow results are too weak to learn from.
  const Move previous = (ss - 1)->current_move;
  if (depth >= kFollowupBonusDepth && is_real_move(previous)) update_followups(ss - 1, previous, stat_bonus(depth));
}

// What every node below the root checks first: the ply limit, a stop, a full board, and the
// distance bounds (nothing here can beat a win or loss already proven nearer the root).
std::optional<Value> node_entry_exit(Board& board, int ply, Value& alpha, Value& beta) {
  if (ply >= kMaxPly) return board.must_defend() ? 0 : board.evaluate();
  // The 0 returned on a stop is no score. The move loops test the flag again after each child and
  // drop the value.
  if (stop_requested() || board.full()) return 0;
  // alpha and beta are references, so the caller goes on with the narrowed window. At ply 10 it
  // lies within 10 - VALUE_MATE and VALUE_MATE - 11.
  alpha = std::max(alpha, ply - VALUE_MATE);
  beta = std::min(beta, VALUE_MATE - 1 - ply);
  if (alpha >= beta) return alpha;
  return std::nullopt;
}

}  // namespace

// Zero-window search, called with alpha = beta - 1, that returns the best value found even outside
// the window. Cheap answers come first: table, win check, static evaluation, null move, and only
// then the move loop. skip_pruning is set for the reply to a null move, its verification and the
// singular test, so that none of them starts another null move at once.
Value search_scout(Thread& thread, SearchStack* ss, Value alpha, Value beta, int depth, bool skip_pruning) {
  Board& board = *thread.board;
  HistoryTables& h = *thread.histories;
  const int ply = ss->ply;

  ss->move_count = 0;
  thread.poll();
  if (auto v = node_entry_exit(board, ply, alpha, beta)) return *v;

  (ss + 1)->excluded_move = 0;
  ss->current_move = 0;
  ss->followup = nullptr;
  (ss + 2)->history_score = 0;
  (ss + 2)->killer = 0;
  const Move excluded = ss->excluded_move;

  const TableProbe tt = probe_table(board, ply, excluded);
  if (tt.depth >= depth && tt.value >= -VALUE_MATE && tt.value <= VALUE_MATE && bound_allows(tt.bound, tt.value >= beta)) {
    if (tt.move == 0) return tt.value;
    if (tt.value >= beta) {
      // The table's move is credited as if it had just cut off here. Nothing else was tried, so
      // there are no moves to mark down.
      update_move_stats(h, ss, tt.move, nullptr, 0, stat_bonus(depth));
      if ((ss - 1)->move_count != 1) return tt.value;
    }
    const Move previous = (ss - 1)->current_move;
    if (is_real_move(previous)) update_followups(ss - 1, previous, -stat_bonus(depth + 1));
    return tt.value;
  }

  // Placed after the table probe, so a deep enough entry spares the check.
  if (int r = board.win_check(); r != 0) return store_proven(board, tt.entry, r, ply, depth);

  const NodeEval e = evaluate_node(board, ss, tt);
  const bool must_defend = e.must_defend;
  const bool improving = e.improving;
  if (!must_defend) {
    const Value eval = e.eval;

    if (!skip_pruning) {
      if (static_futility_cut(eval, improving, depth, beta)) return eval;

      // The bar drops with depth. When not improving, the static evaluation must reach beta + 134
      // at depth 5 but only beta - 31 at depth 10.
      if (eval >= beta &&
          ss->static_eval >= beta - kNullMoveDepthMargin * depth + kNullMoveBase - kNullMoveImproving * improving) {
        // Passing is tried only if the opponent would have no threat to answer. The side is
        // flipped for that question alone and flipped back before anything else reads the board.
        board.flip_side_to_move();
        const bool opponent_must_defend = board.must_defend();
        board.flip_side_to_move();
        if (!opponent_must_defend) {
          ss->current_move = NULL_MOVE;
          ss->followup = nullptr;
          // At depth 10 the base reduction is (670 + 823) / 256 = 5. An evaluation 400 above beta
          // adds 400 / 188 = 2, leaving depth 3; the extra part never exceeds 3.
          const int r = (kNullReductionSlope * depth + kNullReductionBase) / kNullReductionScale;
          const int r2 = eval - beta > kNullExtraReductionCap ? 3 : (eval - beta) / kNullExtraReductionStep;
          const int d = depth - r - r2;
          board.make_null_move();
          Value v = d < 1 ? -leaf_eval(thread, ss + 1, 1 - beta, 0)
                          : -search_scout(thread, ss + 1, -beta, 1 - beta, d, true);
          board.undo_null_move();
          if (v >= beta) {
            // A win found after passing does not prove a win in the real position, so only beta is
            // claimed.
            if (v >= VALUE_PROVEN) v = beta;
            if (depth <= kNullVerifyDepth && std::abs(beta) < VALUE_SHORTCUT_LIMIT) return v;
            // Deep nodes, and windows near a proven result, must confirm the cut by searching this
            // position without a pass. If that fails, the normal move loop runs.
            const Value w = d < 1 ? leaf_eval(thread, ss, beta, 0) : search_scout(thread, ss, beta - 1, beta, d, true);
            if (w >= beta) return v;
          }
        }
      }
    }
  }

  // The picker copies the killer and the counter move now, so searches below that overwrite them
  // do not change its order.
  MovePicker picker(board, h, ss, tt.move, must_defend);
  Value best_value = -VALUE_INFINITE;
  Move searched[kMaxSearchedMoves];
  int searched_count = 0;
  bool skip_quiets = false;
  // For a table value of 100 at depth 12 the bound is 100 - 24 = 76: the table's move is singular
  // if all others stay below 76 at depth 6.
  const Value singular_bound = std::max(tt.value - 2 * depth, -VALUE_MATE);
  // At depth 5 the limit is 9 moves when improving and 4 when not.
  const int fmc = move_count_limit_for(improving, std::min(depth, kMaxMoveCountDepth));
  int move_count = 0;

  while (Move m = picker.next(skip_quiets)) {
    if (same_move(m, excluded)) continue;
    // Counted before pruning, so a count of 0 after the loop means that there was no move to try,
    // not that all were skipped.
    ss->move_count = ++move_count;
    const int cls = class_for_mover(board, m);

    int new_depth;
    if (carries_five_mark(m)) {
      new_depth = depth;
    } else if (cls >= CLASS_FOUR_THREE && same_move(m, tt.move) && move_count < fmc) {
      new_depth = depth;
    } else {
      new_depth = depth - 1;
      if (singular(thread, ss, tt, m, excluded, depth, singular_bound)) ++new_depth;
    }

    // best_value starts at -VALUE_INFINITE, so nothing is pruned until one searched move has
    // avoided a proven loss.
    if (best_value >= -VALUE_PROVEN + 1 &&
        prune_move(ss, m, cls, must_defend, improving, depth, new_depth, move_count, fmc, alpha, skip_quiets, false))
      continue;

    make_search_move(thread, ss, m);
    Value v;
    bool full_depth = true;
    if (depth >= 3 && move_count >= 2) {
      const int d = reduced_search(thread, ss, m, improving, depth, new_depth, move_count, alpha, false, v);
      // A reduced search that stays at or below alpha is final. One that beats alpha is repeated,
      // unless it already ran at full depth.
      full_depth = d != new_depth && v > alpha;
    }
    if (full_depth) v = full_depth_scout(thread, ss, cls, alpha, new_depth);
    board.undo_move(m);
    // The move is taken back before this test, so the board is restored at each level as a stop
    // unwinds, and nothing from the broken search is stored.
    if (stop_requested()) return 0;

    if (v > best_value && v > alpha)
      return cutoff(thread, ss, tt.entry, m, v, depth, searched, searched_count, excluded);
    if (v > best_value) best_value = v;
    if (searched_count < kMaxSearchedMoves) searched[searched_count++] = m;
  }

  if (move_count == 0) return no_moves(thread, ss, tt.entry, must_defend, alpha, beta, depth, excluded);
  reward_previous_move(ss, depth);
  if (excluded == 0)
    tt.entry->save(board.key(), value_to_tt(best_value, ply), ss->static_eval, BOUND_UPPER, depth + TTEntry::kDepthOffset, 0);
  return best_value;
}

Value search_pv(Thread& thread, SearchStack* ss, Value alpha, Value beta, int depth) {
  Board& board = *thread.board;
  HistoryTables& h = *thread.histories;
  const int ply = ss->ply;
  // The root skips the entry exits, the win check, the static cut and move pruning, since a bare
  // value returned early would leave its root moves unscored.
  const bool root = (ss - 1)->ply == 0;

  ss->move_count = 0;
  thread.poll();
  thread.sel_depth = std::max(thread.sel_depth, ply);
  if (!root) {
    if (auto v = node_entry_exit(board, ply, alpha, beta)) return *v;
  }

  (ss + 1)->excluded_move = 0;
  ss->current_move = 0;
  ss->followup = nullptr;
  (ss + 2)->killer = 0;
  (root ? (ss + 4) : (ss + 2))->history_score = 0;
  const Move excluded = ss->excluded_move;

  TableProbe tt = probe_table(board, ply, excluded);
  // Root moves before pv_index are not searched in this pass, so the first one still open leads
  // instead of the table's move.
  if (root) tt.move = thread.root_moves[thread.pv_index].pv[0];

  if (!root) {
    if (int r = board.win_check(); r != 0) return store_proven(board, tt.entry, r, ply, depth);
  }

  const NodeEval e = evaluate_node(board, ss, tt);
  const bool must_defend = e.must_defend;
  const bool improving = e.improving;
  if (!must_defend && !root && static_futility_cut(e.eval, improving, depth, beta)) return e.eval;

  if (depth >= kIidDepth && (tt.move & kPlayedBits) == 0) {
    // Without a table move, a shallower search of this same node finds one: depth 8 gives 24 / 4 -
    // 2 = 4. Its value is dropped and only the move it left in the table is used.
    search_pv(thread, ss, alpha, beta, 3 * depth / 4 - 2);
    bool found = false;
    TTEntry* entry = transposition_table().probe(board.key(), found);
    tt.move = found ? entry->read_move() : 0;
  }

  MovePicker picker(board, h, ss, tt.move, must_defend);
  // Children write their line here through (ss + 1)->pv; the extra slot holds the closing 0.
  Move pv[kMaxPvLength + 1];
  Value best_value = -VALUE_INFINITE;
  Move best_move = 0;
  Move searched[kMaxSearchedMoves];
  int searched_count = 0;
  bool skip_quiets = false;
  const Value singular_bound = std::max(tt.value - 2 * depth, -VALUE_MATE);
  const int fmc = move_count_limit_for(improving, std::min(depth, kMaxMoveCountDepth));
  int move_count = 0;

  while (Move m = picker.next(skip_quiets)) {
    RootMove* root_move = nullptr;
    if (root) {
      for (std::size_t k = thread.pv_index; k < thread.root_moves.size(); ++k)
        if (same_move(thread.root_moves[k].pv[0], m)) root_move = &thread.root_moves[k];
      if (root_move == nullptr) continue;
    }
    if (same_move(m, excluded)) continue;
    ss->move_count = ++move_count;
    (ss + 1)->pv = nullptr;
    const int cls = class_for_mover(board, m);

    int new_depth;
    // Wider than in search_scout, where a move of this class keeps its depth only if it is also
    // the table's move and comes early.
    if (carries_five_mark(m) || cls >= CLASS_FOUR_THREE) {
      new_depth = depth;
    } else {
      new_depth = depth - 1;
      if (!root && singular(thread, ss, tt, m, excluded, depth, singular_bound)) ++new_depth;
    }

    if (!root && best_value >= -VALUE_PROVEN + 1 &&
        prune_move(ss, m, cls, must_defend, improving, depth, new_depth, move_count, fmc, alpha, skip_quiets, true))
      continue;

    make_search_move(thread, ss, m);
    Value v = -VALUE_INFINITE;
    if (depth >= 3 && move_count >= 2) {
      const int d = reduced_search(thread, ss, m, improving, depth, new_depth, move_count, alpha, true, v);
      if (d != new_depth && v > alpha) v = full_depth_scout(thread, ss, cls, alpha, new_depth);
    } else if (move_count >= 2) {
      v = full_depth_scout(thread, ss, cls, alpha, new_depth);
    }
    // Later moves first face a zero window. With alpha 20 and beta 60, a result of 35 is searched
    // again with the full window, while 70 cuts off as it is. The root repeats even that, to get a
    // real score and line.
    if (move_count == 1 || (v > alpha && (root || v < beta))) {
      // An empty line, in case the child returns before writing one.
      pv[0] = 0;
      (ss + 1)->pv = pv;
      if (new_depth > 0)
        v = -search_pv(thread, ss + 1, -beta, -alpha, new_depth);
      else if (cls <= CLASS_THREE)
        v = -leaf_eval_pv(thread, ss + 1, -alpha, 0);
      else
        v = -threat_search_pv(thread, ss + 1, -beta, -alpha, 0);
    }
    board.undo_move(m);
    if (stop_requested()) return 0;

    if (root) {
      if (move_count == 1 || v > alpha) {
        root_move->set_score(v, depth);
        root_move->pv.resize(1);
        for (const Move* child = (ss + 1)->pv; child != nullptr && *child != 0; ++child) root_move->pv.push_back(*child);
        if (move_count >= 2 && thread.is_main()) static_cast<MainThread&>(thread).best_move_changes += 1;
      } else {
        // Such a move is only known not to beat alpha. The marker sorts it behind the scored
        // moves, where the previous score decides, and last_score keeps its older result.
        root_move->score = -VALUE_INFINITE;
      }
    }

    if (v > best_value) {
      best_value = v;
      // Below the root the parent has pointed ss->pv at its own buffer. At the root the line is
      // kept in the root move instead.
      if (v >= alpha && !root) {
        // The variation through m: m, then the child's line.
        int n = 0;
        ss->pv[n++] = m;
        for (const Move* child = (ss + 1)->pv; child != nullptr && *child != 0 && n < kMaxPvLength; ++child)
          ss->pv[n++] = *child;
        ss->pv[n] = 0;
      }
      if (v > alpha) {
        if (v >= beta) return cutoff(thread, ss, tt.entry, m, v, depth, searched, searched_count, excluded);
        best_move = m;
        alpha = v;
      }
    }
    // The move that has just become best is left out, and it is not added later if another
    // overtakes it, so it escapes the penalty given to the tried moves.
    if (!same_move(m, best_move) && searched_count < kMaxSearchedMoves) searched[searched_count++] = m;
  }

  if (move_count == 0) return no_moves(thread, ss, tt.entry, must_defend, alpha, beta, depth, excluded);
  if (best_move != 0) {
    update_move_stats(h, ss, best_move, searched, searched_count, stat_bonus(depth));
    const Move previous = (ss - 1)->current_move;
    if ((ss - 1)->move_count == 1 && is_real_move(previous)) update_followups(ss - 1, previous, -stat_bonus(depth + 1));
  } else {
    reward_previous_move(ss, depth);
  }
  if (excluded == 0) {
    // A best move here means that alpha was raised without a cutoff, so the value is exact.
    // Without one it is only an upper bound and is saved with move 0.
    const Bound bound = best_value >= beta ? BOUND_LOWER : best_move != 0 ? BOUND_EXACT : BOUND_UPPER;
    tt.entry->save(board.key(), value_to_tt(best_value, ply), ss->static_eval, bound, depth + TTEntry::kDepthOffset, best_move);
  }
  return best_value;
}

}  // namespace korvel
