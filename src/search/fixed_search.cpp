/*
 * Runs one blocking search on the shared thread pool under a depth or node limit and copies the
 * main thread's outcome into a plain result.
 */
#include "search/fixed_search.h"

#include "platform/clock.h"
#include "search/thread.h"

namespace korvel {

namespace {

FixedSearchResult search_with(const Board& position, SearchLimits limits) {
  ThreadPool& pool = thread_pool();
  limits.board_cells = position.height() * position.width();
  limits.start_time = platform::now_ms();
  pool.begin_search(position, limits, nullptr, false);
  // The fields below belong to the search threads, so they are read only once the pool is idle.
  pool.wait_until_idle();
  const MainThread& main = *pool.main();
  FixedSearchResult result;
  result.best_move = main.board->best_move;
  // A position with nothing to search (a five on the board) has no root moves.
  if (!main.root_moves.empty()) {
    result.score = main.root_moves[0].score;
    // A last_depth of 0 means no search of this move has finished, so the current score stands in.
    result.completed_score = main.root_moves[0].last_depth > 0 ? main.root_moves[0].last_score : result.score;
    result.pv = main.root_moves[0].pv;
  }
  result.nodes = pool.total_nodes();
  result.depth = main.completed_depth;
  return result;
}

}  // namespace

FixedSearchResult search_fixed_depth(const Board& position, int depth) {
  SearchLimits limits;
  limits.max_depth = depth;
  return search_with(position, limits);
}

FixedSearchResult search_fixed_nodes(const Board& position, std::int64_t nodes) {
  SearchLimits limits;
  // The main thread polls this limit: 1000000 nodes gives 1000000 / 1024 = 976 check_clock calls
  // between tests, so the count can overshoot.
  limits.max_nodes = nodes;
  return search_with(position, limits);
}

}  // namespace korvel
