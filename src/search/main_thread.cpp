// The main search thread: the clock, pondering, and the answer to the manager.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "frame/logger.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "database/database.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "search/search_records.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {

constexpr std::int32_t kClockMarginMs = 10;
constexpr int kMovesToGoMinimum = 3;
constexpr int kProofMargin = 2;
constexpr auto kPonderWaitStep = std::chrono::milliseconds(1);


}  // namespace

MainThread::MainThread() : Thread(0) {}

MainThread::~MainThread() = default;

void MainThread::forget_previous_search() { mood.forget(); }

bool MainThread::time_managed() const {
  const SearchLimits& l = thread_pool().limits;
  return l.max_depth == 0 && l.move_time == 0 && l.win_limit == 0 && l.infinite == 0 && l.max_nodes == 0;
}

void MainThread::check_clock() {
  if (--calls > 0) return;
  publish_nodes();
  const SearchLimits& limits = thread_pool().limits;
  calls = limits.max_nodes != 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(limits.max_nodes / 1024, 1024))
                                : kClockCheckInterval;
  if (ponder) return;
  const std::int64_t elapsed = platform::now_ms() - time.start_time;
  if (time_managed()) {
    if (elapsed > time.maximum - kClockMarginMs || stop_on_ponderhit) thread_pool().stop = true;
    return;
  }
  if (limits.move_time != 0 && elapsed >= limits.move_time) thread_pool().stop = true;
  if (limits.max_nodes != 0 && thread_pool().total_nodes() >= static_cast<std::uint64_t>(limits.max_nodes))
    thread_pool().stop = true;
  // The manager forfeits a late answer whatever limit the engine was asked to search by.
  if (limits.turn_time > 0 && elapsed > limits.turn_time - kClockMarginMs) thread_pool().stop = true;
}

void MainThread::iteration_done(Value best, int depth, Value alpha, Value beta) {
  ThreadPool& pool = thread_pool();
  const SearchLimits& limits = pool.limits;
  const Move best_move = root_moves[0].pv[0];
  if (best_move != decision.last_best_move) decision.last_best_move_depth = depth;
  if (limits.win_limit != 0 && best >= VALUE_PROVEN && 2 * limits.win_limit >= VALUE_MATE - best) pool.stop = true;
  if (std::abs(best) >= VALUE_PROVEN && root_depth > sel_depth + kProofMargin && !ponder) pool.stop = true;

  if ((time_managed() || root_moves.size() == 1) && !pool.stop && !stop_on_ponderhit) {
    decision.limit_ms = iteration_time_limit(time.optimum, best_move_changes, failed_low, previous_score, best,
                                             completed_depth, decision.last_best_move_depth);
    const double elapsed = static_cast<double>(platform::now_ms() - time.start_time);
    if (root_moves.size() == 1 || elapsed > decision.limit_ms) {
      if (ponder)
        stop_on_ponderhit = true;
      else
        pool.stop = true;
    }
  }

  if (listener != nullptr && !listener->is_pondering() && board->gui_mode == 1 && listener->show_detail_on()) {
    send_report(root_depth, alpha, beta);
    const Move m = root_moves[0].pv[0];
    listener->send_realtime_best(point_y(move_square(m)), point_x(move_square(m)));
  }
  decision.last_best_move = best_move;
}

void MainThread::send_report(int depth, Value alpha, Value beta) {
  ThreadPool& pool = thread_pool();
  const std::size_t shown = std::min<std::uint64_t>(pool.multi_pv, root_moves.size());
  const std::size_t current = std::min(pv_index, shown == 0 ? 0 : shown - 1);
  std::vector<ReportVariation> variations;
  for (std::size_t i = 0; i < shown; ++i) {
    const RootMove& rm = root_moves[i];
    // Each variation says what its last finished search gave: after a stop, variations the
    // interrupted iteration did not reach keep an earlier depth's score.
    if (rm.last_depth == 0) continue;  // not searched at all yet
    ReportVariation v;
    v.depth = rm.last_depth;
    v.score = rm.last_score;
    if (i == current && rm.last_depth == depth)
      v.bound = v.score >= beta ? ReportBound::LOWER : v.score <= alpha ? ReportBound::UPPER : ReportBound::NONE;
    v.sel_depth = sel_depth;
    v.pv = rm.pv;
    variations.push_back(std::move(v));
  }
  if (variations.empty()) return;  // stopped before any move was scored: nothing to tell
  ReportContext context;
  context.nodes = pool.total_nodes();
  context.elapsed_ms = platform::now_ms() - time.start_time + 1;
  context.board_height = board->height();
  context.gui_mode = board->gui_mode == 1;
  listener->send_report(variations, context);
}

void MainThread::search() {
  ThreadPool& pool = thread_pool();
  SearchLimits& limits = pool.limits;
  woke_ms_ = platform::now_ms();
  pool.clear_histories();
  const int stones = board->ply();
  const int free_cells = limits.board_cells - stones;
  limits.moves_to_go = free_cells > kMovesToGoMinimum ? free_cells / 2 : 1;
  const bool pondering_search = ponder;  // as asked when the search began
  began_pondering_ = pondering_search;
  time.init(limits, stones, static_cast<std::int64_t>(board->first_color_ply), pondering_search);

  const bool searched = !root_moves.empty();
  if (!searched) {
    // The manager plays whatever we answer for us: it must be an empty square, or our board and
    // the manager's would no longer agree.
    root_moves.emplace_back(fallback_move(*board, limits.blocked));
  } else {
    // A new age for the table (and a table resized in the background taking over) before any
    // helper reads it.
    transposition_table().new_search();
    pool.start_helpers();
    Thread::search();
  }

  while (!pool.stop && (ponder || limits.infinite != 0)) std::this_thread::sleep_for(kPonderWaitStep);
  pool.stop = true;
  stopped_ms_ = platform::now_ms();
  // The answer is the main thread's own result: it goes out without waiting for the helpers,
  // which the system may not yet have scheduled to see the stop on a busy machine. They are
  // joined on the way out, before this thread reports itself idle.
  struct JoinHelpers {
    ThreadPool& pool;
    ~JoinHelpers() { pool.wait_for_helpers(); }
  } join_helpers{pool};

  // The database keeps this thread's own results: its root moves go back after the answer.
  std::vector<RootMove> own_moves;
  if (searched) adopt_helper_result(own_moves);

  previous_score = root_moves[0].score;
  const Move m = root_moves[0].pv[0];
  if (board->on_board(move_square(m))) board->best_move = m;
  if (root_moves[0].pv.size() <= 1) root_moves[0].extract_ponder(*board);

  if (listener == nullptr) return;
  if (root_depth > 2 && !listener->is_pondering())
    if (auto change = mood.update(previous_score)) listener->send_mood(*change);
  if (listener->is_pondering()) {
    listener->end_pondering();
    listener->end_searching();
  } else {
    answer_move(searched);
  }
  if (!own_moves.empty()) root_moves = std::move(own_moves);
  // Only a search that completed an iteration has results worth keeping: the scores of a search
  // stopped during its first iteration (YXSTOP, END, a ponder miss) are partial or missing.
  if (Database* database = listener->database_in_use(); database != nullptr && searched && completed_depth > 0) {
    for (DbRecord& record : collect_search_records(*board, -VALUE_INFINITE, VALUE_INFINITE, root_moves, pool.multi_pv))
      database->merge(std::move(record));
  }
}

void MainThread::adopt_helper_result(std::vector<RootMove>& own_moves) {
  // Several variations are each searched to their own depth: they keep the main thread's result.
  const ThreadPool& pool = thread_pool();
  if (pool.size < 2 || pool.multi_pv != 1) return;
  const std::vector<IterationResult> results = pool.published_results();
  const std::size_t chosen = pick_answering_result(results);
  if (chosen == 0) return;
  const IterationResult& helper = results[chosen];
  const auto it = std::find_if(root_moves.begin(), root_moves.end(),
                               [&](const RootMove& rm) { return rm.pv[0] == helper.pv[0]; });
  if (it == root_moves.end()) return;
  if (Logger::level() == Logger::TRACE) {
    // How often and by how much helpers answer, for tuning the parallel search.
    const std::string line = "HELPER " + std::to_string(chosen) + " depth " + std::to_string(helper.depth) + " score " +
                             std::to_string(helper.score) + " own depth " + std::to_string(results[0].depth) +
                             " score " + std::to_string(results[0].score) + "\n";
    platform::write_stderr(line.data(), line.size());
  }
  own_moves = root_moves;
  std::rotate(root_moves.begin(), it, it + 1);
  root_moves[0].set_score(helper.score, helper.depth);
  root_moves[0].pv.assign(helper.pv, helper.pv + helper.pv_length);
}

void MainThread::answer_move(bool searched) {
  // An unbounded window: the answer's report marks no variation as a bound.
  send_report(root_depth, -VALUE_INFINITE, VALUE_INFINITE);
  const Move m = board->best_move;
  const int y = point_y(move_square(m)), x = point_x(move_square(m));
  // Only a full board leaves no move to answer with: the answer then names square 0 and no stone
  // is placed.
  if (move_color(m) != kEmpty) listener->place_own_move(y, x);
  if (searched && listener->pondering_on() && root_moves[0].pv.size() > 1) {
    const Point reply = move_square(root_moves[0].pv[1]);
    listener->queue_ponder(point_y(reply), point_x(reply));
  }
  // Cleared before the answer goes out: the manager's next command may arrive at once.
  listener->end_searching();
  listener->send_answer(y, x);
  record_answer_lag(platform::now_ms());
  if (Logger::level() == Logger::TRACE) trace_answer_timing();
}

void MainThread::record_answer_lag(std::int64_t written_ms) {
  // A ponder hit's clock started with the guess, and a search without a clock has no planned stop.
  const SearchLimits& limits = thread_pool().limits;
  if (began_pondering_ || (!time_managed() && limits.turn_time <= 0)) return;
  const std::int64_t budget = time_managed() ? time.maximum : limits.turn_time;
  const std::int64_t planned_stop = time.start_time + budget - kClockMarginMs;
  answer_lag.record(std::max<std::int64_t>(stopped_ms_ - planned_stop, 0) + (written_ms - stopped_ms_) +
                    std::max<std::int64_t>(woke_ms_ - time.start_time, 0));
}

void MainThread::trace_answer_timing() const {
  // Where an answer's time went, on the monotonic clock (ms): the input line read, the search
  // thread awake, the search stopped, the answer written. Managers' logs give the rest.
  const std::string line = "TIMING read " + std::to_string(time.start_time) + " woke " + std::to_string(woke_ms_) +
                           " stopped " + std::to_string(stopped_ms_) + " written " +
                           std::to_string(platform::now_ms()) + "\n";
  platform::write_stderr(line.data(), line.size());
}

}  // namespace korvel

namespace korvel {

SequenceResult search_sequence(Board& board, SearchLimits limits, int count, const std::function<bool()>& wait) {
  ThreadPool& pool = thread_pool();
  for (;;) {
    pool.clear_histories();
    limits.start_time = platform::now_ms();
    pool.begin_search(board, limits, nullptr, false);
    bool cut = false;
    if (wait)
      cut = wait();
    else
      pool.wait_until_idle();
    const MainThread& main = *pool.main();
    const Move m = main.board->best_move;
    // No move (nothing to search) cannot be played on: the sequence ends with what it has.
    if (cut || count < 1 || (m & 0xfff) == 0 || board.stone(move_square(m)) != 0) return {main.previous_score, m};
    board.make_move(m);
    board.save_stones();
    board.replay_saved(true);
    --count;
  }
}

}  // namespace korvel
