/*
 * Runs one blocking search on the shared thread pool and copies out the main thread's outcome.
 */
#include "search/fixed_search.h"

#include "platform/clock.h"
#include "search/thread.h"

namespace korvel {

FixedSearchResult search_fixed_depth(const Board& position, int depth) {
  ThreadPool& pool = thread_pool();
  SearchLimits limits;
  limits.max_depth = depth;
  limits.board_cells = position.height() * position.width();
  limits.start_time = platform::now_ms();
  pool.begin_search(position, limits, nullptr, false);
  // The results are read only once the pool is idle; by then root_moves has an entry, because
  // MainThread::search adds a fallback to an empty list.
  pool.wait_until_idle();
  const MainThread& main = *pool.main();
  FixedSearchResult result;
  result.score = main.root_moves[0].score;
  result.best_move = main.board->best_move;
  result.pv = main.root_moves[0].pv;
  result.nodes = pool.total_nodes();
  result.depth = main.completed_depth;
  return result;
}

}  // namespace korvel
