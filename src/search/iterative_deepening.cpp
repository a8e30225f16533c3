// Iterative deepening over the root moves, with aspiration windows and several variations.
#include <algorithm>

#include "search/aspiration.h"
#include "search/search.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {
constexpr int kMaxIterationDepth = 127;
constexpr double kBestMoveChangeDecay = 0.505;
}  // namespace

void Thread::search() {
  prepare_stack();
  SearchStack* const root = stack + kStackEntriesBelowRoot;
  Move root_pv[kMaxPvLength + 1] = {};
  root->pv = root_pv;
  completed_depth = 0;
  MainThread* const main = is_main() ? static_cast<MainThread*>(this) : nullptr;
  if (main) {
    main->failed_low = false;
    main->best_move_changes = 0;
    main->decision = {};
  }

  ThreadPool& pool = thread_pool();
  eval_offset = kEvalOffsetBase;
  const std::size_t lines = std::min<std::uint64_t>(pool.multi_pv, root_moves.size());
  const int empty_squares = board->height() * board->width() - 1 - board->ply();
  const int max_depth = std::max(empty_squares, 1);

  while (++root_depth <= kMaxIterationDepth) {
    if (pool.stop || root_depth > max_depth) break;
    // Only the main thread stops at the depth limit: a helper that got there first goes on deeper
    // (filling the shared table) until the main thread ends the search, rather than idling.
    if (main && pool.limits.max_depth != 0 && root_depth > pool.limits.max_depth) break;
    if (!main && helper_skips_depth(idx, root_depth)) continue;
    if (main) {
      main->best_move_changes *= kBestMoveChangeDecay;
      main->failed_low = false;
    }
    for (RootMove& rm : root_moves) rm.previous_score = rm.score;

    Value best = 0;
    int depth = root_depth;
    AspirationWindow window;
    // After a stop every remaining variation still gets its (at once abandoned) search and its
    // sort, so the final order and report cover all of them alike.
    for (pv_index = 0; pv_index < lines; ++pv_index) {
      window = AspirationWindow::start(root_depth, root_moves[pv_index].previous_score);
      if (root_depth >= AspirationWindow::kFirstNarrowDepth)
        eval_offset = eval_offset_for(root_depth, root_moves[pv_index].previous_score);
      int fail_high = 0;
      for (;;) {
        depth = std::max(root_depth + (fail_high > 0 ? 1 : 0), 1);
        best = search_pv(*this, root, window.alpha, window.beta, depth);
        std::stable_sort(root_moves.begin() + static_cast<std::ptrdiff_t>(pv_index), root_moves.end());
        if (pool.stop) break;
        if (best <= window.alpha) {
          window.fail_low(best);
          fail_high = 0;
          if (main) {
            main->failed_low = true;
            main->stop_on_ponderhit = false;
          }
        } else if (best >= window.beta) {
          window.fail_high(best);
          ++fail_high;
        } else {
          break;
        }
      }
      std::stable_sort(root_moves.begin(), root_moves.begin() + static_cast<std::ptrdiff_t>(pv_index) + 1);
    }
    if (!pool.stop) {
      completed_depth = depth;
      // Past a depth limit a helper only fills the table: the answer keeps to the limit.
      if (!main && (pool.limits.max_depth == 0 || depth <= pool.limits.max_depth)) publish_result();
    }
    if (main) main->iteration_done(best, depth, window.alpha, window.beta);
  }
  if (!main) publish_nodes();  // the exact count, for the report after the search
}

}  // namespace korvel
