/*
 * Searches each built-in position in turn to the same depth on the shared thread pool and adds up
 * the node counts. The scratch board holds the rule and evaluation and parses each text; the
 * second board takes over its history and is handed to the pool. The next position starts only
 * once the pool is idle, so node counts do not mix.
 */
#include "bench/benchmark.h"

#include <string>

#include "bench/benchmark_positions.h"
#include "board/board.h"
#include "platform/clock.h"
#include "protocol/line_io.h"
#include "search/thread.h"

namespace korvel {

std::uint64_t run_benchmark(OutputSink& out, int depth, Rule rule, Evaluation evaluation) {
  const auto positions = benchmark_positions();
  SearchLimits limits;
  limits.max_depth = depth;
  ThreadPool& pool = thread_pool();
  pool.clear_histories();

  auto scratch = Board::create(kDiagramBoardSize, kDiagramBoardSize);
  auto board = Board::create(kDiagramBoardSize, kDiagramBoardSize);
  scratch->set_rule(rule);
  scratch->set_evaluation(evaluation);  // the search boards copy both with the position
  const std::int64_t t0 = platform::now_ms();
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    scratch->load_text(positions[i], kColorBits1);
    scratch->settle_black();
    board->copy_history_from(*scratch, nullptr);
    out.send_line("Position: " + std::to_string(i + 1) + "/" + std::to_string(positions.size()));
    limits.start_time = platform::now_ms();
    pool.begin_search(*board, limits, nullptr, false);
    pool.wait_until_idle();
    total += pool.total_nodes();
  }
  // The added millisecond keeps the nps divisor from being zero.
  const std::int64_t elapsed = platform::now_ms() - t0 + 1;
  out.send_line("Time (ms) " + std::to_string(elapsed) + " Nodes " + std::to_string(total) + " nps " +
                std::to_string(total * 1000 / static_cast<std::uint64_t>(elapsed)));
  return total;
}

}  // namespace korvel
