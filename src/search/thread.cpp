#include "search/thread.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "platform/threads.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {
constexpr int kInitialBoardSize = 20;
}

Thread::Thread(std::size_t index)
    : idx(index),
      board(Board::create_outside_heap(kInitialBoardSize, kInitialBoardSize)),
      histories(platform::make_system_object<HistoryTables>()) {
  // The move ordering reads its follow-up rows at random over all 8 MiB, a page per row. Advised
  // before the first write, which is what decides the page size.
  platform::advise_large_pages(histories.get(), sizeof(HistoryTables));
  histories->clear();
  std::memset(static_cast<void*>(stack), 0, sizeof stack);
  if constexpr (!platform::kHasThreads) {
    searching_ = false;  // idle until wake() runs a search in the caller's thread
    return;
  }
  std::unique_lock lock(mutex_);
  searching_ = true;
  native_ = std::make_unique<platform::NativeThread>([this] { idle_loop(); }, kSearchThreadStackBytes);
  condition_.wait(lock, [this] { return !searching_; });
}

Thread::~Thread() {
  {
    std::lock_guard lock(mutex_);
    exit_ = true;
  }
  condition_.notify_one();
  native_.reset();  // joins
}

void Thread::idle_loop() {
  for (;;) {
    std::unique_lock lock(mutex_);
    searching_ = false;
    condition_.notify_all();
    condition_.wait(lock, [this] { return searching_ || exit_; });
    if (exit_) return;
    lock.unlock();
    search();
  }
}

void Thread::wake() {
  if constexpr (!platform::kHasThreads) {
    search();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    searching_ = true;
  }
  condition_.notify_all();
}

void Thread::wait_until_idle() {
  std::unique_lock lock(mutex_);
  condition_.wait(lock, [this] { return !searching_; });
}

bool Thread::wait_until_idle_for(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return condition_.wait_for(lock, limit, [this] { return !searching_; });
}

void Thread::prepare_stack() {
  std::memset(static_cast<void*>(stack), 0, sizeof stack);
  for (int ply = 1; ply <= kMaxPly + kStackEntriesAbovePly; ++ply) stack[kStackEntriesBelowRoot + ply - 1].ply = ply;
}

void Thread::poll() {
  if (is_main()) {
    static_cast<MainThread*>(this)->check_clock();
  } else if (--publish_countdown <= 0) {
    publish_countdown = kNodePublishInterval;
    publish_nodes();
    // The main thread checks the limit too, but with more threads than cores it may be off the
    // processor for a while; the helpers would overrun the limit meanwhile. A guess is exempt, as
    // it is for the main thread: only the manager's next command may end it, because that command
    // is what takes the guessed stone back off the board.
    ThreadPool& pool = thread_pool();
    const std::int64_t limit = pool.limits.max_nodes;
    if (limit != 0 && !pool.main()->ponder && pool.published_total() >= static_cast<std::uint64_t>(limit))
      pool.stop = true;
  }
}

void Thread::publish_nodes() { published_nodes.store(board->nodes(), std::memory_order_relaxed); }

std::uint64_t Thread::visible_nodes() const { return published_nodes.load(std::memory_order_relaxed); }

void Thread::publish_result() {
  const RootMove& best = root_moves[0];
  std::lock_guard lock(result_mutex_);
  result_.depth = completed_depth;
  result_.score = best.score;
  result_.pv_length = static_cast<int>(std::min<std::size_t>(best.pv.size(), kMaxPvLength));
  std::copy_n(best.pv.begin(), result_.pv_length, result_.pv);
}

void Thread::clear_result() {
  std::lock_guard lock(result_mutex_);
  result_.depth = 0;
  result_.pv_length = 0;
}

IterationResult Thread::published_result() const {
  std::lock_guard lock(result_mutex_);
  return result_;
}

std::size_t pick_answering_result(const std::vector<IterationResult>& results) {
  std::size_t chosen = 0;
  for (std::size_t i = 1; i < results.size(); ++i) {
    const IterationResult& r = results[i];
    if (r.pv_length > 0 && r.depth > results[chosen].depth && r.score > results[chosen].score) chosen = i;
  }
  return chosen;
}

bool helper_skips_depth(std::size_t index, int depth) {
  constexpr std::size_t kPatternLength = 20;
  int position = static_cast<int>((index - 1) % kPatternLength);
  int span = 1;
  while (position >= 2 * span) {  // group `span` has 2 * span members
    position -= 2 * span;
    ++span;
  }
  return ((depth + position) / span) % 2 != 0;
}

std::int64_t ThreadPool::clamp_size(std::int64_t count) { return std::clamp<std::int64_t>(count, 1, kMaxThreads); }

void ThreadPool::set_size(std::int64_t count, std::int64_t requested_multi_pv) {
  // The search thread may still be busy after its answer (the database merge reads multi_pv).
  wait_until_idle();
  const auto wanted = static_cast<std::size_t>(clamp_size(count));
  // All the old threads go before the first new one is made: their memory returns to the system
  // first, so the process never holds both.
  while (!threads_.empty()) threads_.pop_back();  // the last first, the main thread at the end
  threads_.push_back(platform::make_system_object<MainThread>());
  while (threads_.size() < wanted) threads_.push_back(platform::make_system_object<Thread>(threads_.size()));
  size = threads_.size();
  multi_pv = static_cast<std::uint64_t>(requested_multi_pv);
}

void ThreadPool::set_multi_pv(std::uint64_t count) {
  wait_until_idle();
  multi_pv = count;
}

void ThreadPool::wait_until_idle() {
  if (!threads_.empty()) main()->wait_until_idle();
}

bool ThreadPool::wait_until_idle_for(std::chrono::milliseconds limit) {
  return threads_.empty() || main()->wait_until_idle_for(limit);
}

void ThreadPool::clear_histories() {
  for (auto& thread : threads_) thread->histories->clear();
  if (!threads_.empty()) main()->previous_score = VALUE_INFINITE;
}

std::uint64_t ThreadPool::total_nodes() const {
  if (threads_.empty()) return 0;
  std::uint64_t nodes = main()->board->nodes();
  for (std::size_t i = 1; i < threads_.size(); ++i) nodes += threads_[i]->visible_nodes();
  return nodes;
}

std::uint64_t ThreadPool::published_total() const {
  std::uint64_t nodes = 0;
  for (const auto& thread : threads_) nodes += thread->visible_nodes();
  return nodes;
}

std::vector<IterationResult> ThreadPool::published_results() const {
  std::vector<IterationResult> results;
  results.reserve(threads_.size());
  IterationResult& own = results.emplace_back();
  own.depth = main()->completed_depth;
  own.score = main()->root_moves.empty() ? RootMove::kNoScore : main()->root_moves[0].score;
  for (std::size_t i = 1; i < threads_.size(); ++i) results.push_back(threads_[i]->published_result());
  return results;
}

void ThreadPool::start_helpers() {
  for (std::size_t i = 1; i < threads_.size(); ++i) threads_[i]->wake();
}

void ThreadPool::wait_for_helpers() {
  for (std::size_t i = 1; i < threads_.size(); ++i) threads_[i]->wait_until_idle();
}

void ThreadPool::begin_search(const Board& root, const SearchLimits& search_limits, SearchListener* listener,
                              bool ponder, const SearchSettings& settings) {
  MainThread* mt = main();
  mt->wait_until_idle();
  mt->calls = kClockCheckInterval;
  mt->listener = listener;
  mt->ponder = ponder;
  mt->stop_on_ponderhit = false;
  stop = false;
  limits = search_limits;
  // A table resized mid-game is committed in the background so that a move under the clock does
  // not wait for it; a search without a clock waits, so the same commands give the same result.
  if (limits.clockless()) transposition_table().finish_pending();
  for (auto& thread : threads_) {
    thread->board->copy_history_from(root, &thread->eval_offset);
  }
  std::vector<RootMove> moves = build_root_moves(*mt->board, limits, settings);
  for (auto& thread : threads_) {
    thread->sel_depth = 0;
    thread->root_depth = 0;
    thread->completed_depth = 0;
    thread->clear_result();
    thread->publish_countdown = kNodePublishInterval;
    thread->published_nodes.store(0, std::memory_order_relaxed);
    thread->root_moves = moves;
  }
  mt->wake();
}

ThreadPool& thread_pool() {
  static ThreadPool instance;
  return instance;
}

}  // namespace korvel
