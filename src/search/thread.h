#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "board/board.h"
#include "platform/native_thread.h"
#include "platform/system_object.h"
#include "platform/threads.h"
#include "search/answer_lag.h"
#include "search/history.h"
#include "search/root_move.h"
#include "search/score_messages.h"
#include "search/search_limits.h"
#include "search/search_listener.h"
#include "search/search_stack.h"
#include "search/time_manager.h"

namespace korvel {

// Stack reserved for a search thread: every node keeps its move list in its frame (the defence
// list alone may need kMaxThreatMoves entries) and the search recurses to ply 128. Only the
// pages actually used are committed.
inline constexpr std::size_t kSearchThreadStackBytes = std::size_t{64} << 20;
// The clock is read once every this many nodes of the main thread.
inline constexpr std::int32_t kClockCheckInterval = 1024;
// Evaluation bias of a search thread before the aspiration windows set their own.
inline constexpr std::int32_t kEvalOffsetBase = 42;

// A search thread's last completed iteration as another thread may read it: its best move's
// score and principal variation. Depth 0 means none yet in this search.
struct IterationResult {
  int depth = 0;
  Value score = 0;
  int pv_length = 0;
  Move pv[kMaxPvLength] = {};
};

// Which of the threads' results the answer takes (index into `results`, the main thread's first).
// A helper's replaces the one chosen so far only when it comes from a deeper completed iteration
// and scores higher: a helper that has worked ahead of the main thread then answers with what it
// found, and nothing less sure than the main thread's own result ever wins.
std::size_t pick_answering_result(const std::vector<IterationResult>& results);

// One search thread: its board copy, root moves, statistics and search stack. It sleeps in its
// idle loop until woken for a search. The thread object, its board and its statistics each have
// memory of their own from the system (see platform::SystemPtr): a pool rebuilt with fewer threads
// gives the memory back rather than leaving it to the heap. Make threads with
// platform::make_system_object.
class Thread {
 public:
  explicit Thread(std::size_t index);
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Iterative deepening over the root moves.
  virtual void search();
  // Called after every iteration of the deepening; the main thread decides on time and reports.
  virtual void iteration_done(Value /*best*/, int /*depth*/, Value /*alpha*/, Value /*beta*/) {}

  void wake();
  void wait_until_idle();
  // Waits at most `limit`; true when the thread is idle.
  bool wait_until_idle_for(std::chrono::milliseconds limit);
  bool is_main() const { return idx == 0; }
  // Called on entry to every alpha-beta node: the main thread keeps the clock and the limits; a
  // helper now and then publishes its node count and checks the node limit.
  void poll();
  // This thread's node count as the other threads may read it during a search: exact for the
  // thread itself and once the search has ended, a little behind for a helper still searching.
  std::uint64_t visible_nodes() const;
  // Makes the current node count visible to the other threads.
  void publish_nodes();
  // Makes the iteration just completed (root move 0) visible to the main thread; forgets it.
  void publish_result();
  void clear_result();
  IterationResult published_result() const;

  std::size_t idx;
  std::size_t pv_index = 0;
  int sel_depth = 0;
  platform::SystemPtr<Board> board;
  std::vector<RootMove> root_moves;
  int root_depth = 0;
  int completed_depth = 0;
  std::int32_t eval_offset = 0;
  platform::SystemPtr<HistoryTables> histories;
  SearchStack stack[kSearchStackSize];
  std::int32_t publish_countdown = 0;
  // A helper's board counts its nodes in a plain field that only the helper may read while it
  // searches; this copy is what the main thread sums for its reports and its node limit. On a
  // cache line of its own, so that the main thread's reads do not disturb the helper's stack.
  alignas(64) std::atomic<std::uint64_t> published_nodes{0};

 private:
  void idle_loop();

 protected:
  void prepare_stack();

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  // Written once per completed iteration and read once per answer: a lock costs nothing here.
  mutable std::mutex result_mutex_;
  IterationResult result_;
  bool exit_ = false;
  bool searching_ = true;
  std::unique_ptr<platform::NativeThread> native_;  // started last, joined first
};

// The search thread the protocol talks to: it also keeps the clock, waits out pondering and
// answers the manager when the search is over.
class MainThread final : public Thread {
 public:
  MainThread();
  ~MainThread() override;

  void search() override;
  void check_clock();
  // Forget the scores of earlier searches (a new game or position).
  void forget_previous_search();

  bool failed_low = false;
  double best_move_changes = 0;
  Value previous_score = RootMove::kNoScore;
  ScoreMood mood;
  SearchListener* listener = nullptr;  // null for silent searches
  std::int32_t calls = 0;
  std::atomic<bool> ponder{false};
  std::atomic<bool> stop_on_ponderhit{false};
  TimeManager time;
  AnswerLag answer_lag;  // read by the protocol for the next turn's reserve

  // The time decision at the end of the last iteration. Each search starts from a blank one:
  // a best move remembered from an earlier search would make the new one look more stable, or
  // less, than it is.
  struct TimeDecision {
    Move last_best_move = 0;      // first move of root move 0 after the last iteration
    int last_best_move_depth = 0;  // iteration depth at which that move became the best
    double limit_ms = 0;           // elapsed time beyond which that iteration ends the search
  };
  TimeDecision decision;

  void iteration_done(Value best, int depth, Value alpha, Value beta) override;

 private:
  bool time_managed() const;
  // Every variation at the depth it was last searched to; the one being searched is marked as a
  // bound of the window (alpha, beta) when its last search was at `depth`.
  void send_report(int depth, Value alpha, Value beta);
  // Reports the result (each variation at the depth it was last searched to) and answers with
  // root move 0.
  void answer_move(bool searched);
  // With helpers: puts a helper's result (score, depth, variation) in root move 0 when
  // pick_answering_result prefers it, keeping a copy of this thread's root moves in `own_moves`.
  void adopt_helper_result(std::vector<RootMove>& own_moves);
  // With the TRACE log level: one line on standard error with the answer's timing.
  void trace_answer_timing() const;
  // After an answer to a search with a clock: how late the load made it.
  void record_answer_lag(std::int64_t written_ms);

  std::int64_t woke_ms_ = 0;     // when the search thread began this search
  std::int64_t stopped_ms_ = 0;  // when it stopped searching
  bool began_pondering_ = false;
};

// How often a helper publishes its node count, in nodes: the node limit may be overrun by about
// this much per helper.
inline constexpr std::int32_t kNodePublishInterval = 1024;

// Whether helper `index` (1 and up) skips the iteration of `depth`: helpers leave out different
// depths so that, sharing the table, they work ahead of each other instead of in step. Helper k
// of a group of span s skips depth d when (d + phase) / s is odd; the groups have spans 1, 2, 3,
// 4 with 2s members each (phases 0..2s-1), 20 helpers in all, then the pattern repeats.
bool helper_skips_depth(std::size_t index, int depth);

class ThreadPool {
 public:
  static constexpr std::int64_t kMaxThreads = platform::kMaxSearchThreads;

  // Clamps a requested thread count to 1..kMaxThreads.
  static std::int64_t clamp_size(std::int64_t count);
  // Rebuilds the pool with the clamped count (the main thread plus helpers) and stores multi_pv.
  // Waits for a running search to end first.
  void set_size(std::int64_t count, std::int64_t multi_pv);
  // Both wait until the search thread is idle: after its answer it still reads the count.
  void set_multi_pv(std::uint64_t count);
  // Copies the position and limits into the threads, builds the root moves and wakes the main
  // thread. Waits first for a running search to end.
  void begin_search(const Board& root, const SearchLimits& limits, SearchListener* listener, bool ponder,
                    const SearchSettings& settings = {});
  void wait_until_idle();
  bool wait_until_idle_for(std::chrono::milliseconds limit);
  void clear_histories();
  // The nodes of every thread: exact once the search has ended; during it the main thread's own
  // count plus what each helper last published.
  std::uint64_t total_nodes() const;
  // What every thread last published: what a helper may read during a search.
  std::uint64_t published_total() const;
  // What the threads last published, the main thread's own first (depth and score of its root
  // move 0, no variation: the main thread's result is its own root moves).
  std::vector<IterationResult> published_results() const;
  // Wakes the helpers for the search the main thread has begun, and after a stop waits until
  // they are idle again. Only the main thread calls them.
  void start_helpers();
  void wait_for_helpers();
  MainThread* main() const { return static_cast<MainThread*>(threads_.front().get()); }
  bool empty() const { return threads_.empty(); }

  std::atomic<bool> stop{false};
  std::uint64_t multi_pv = 1;
  std::uint64_t size = 0;
  SearchLimits limits;  // the running search's own copy

 private:
  std::vector<platform::SystemPtr<Thread>> threads_;
};

ThreadPool& thread_pool();

}  // namespace korvel

namespace korvel {

struct SequenceResult {
  Value score;
  Move move;
};

// Searches the position, then plays the best move, swaps the colours of all stones and searches
// again, `count` times: count + 1 silent searches in all. Returns the last search's score and
// move. Used to decide the swap-2 opening. `wait` waits for each search to end and returns true
// when the sequence must end early with what it has (the caller was asked to stop); without it
// each search is waited for plainly.
SequenceResult search_sequence(Board& board, SearchLimits limits, int count,
                               const std::function<bool()>& wait = {});

}  // namespace korvel
