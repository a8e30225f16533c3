#pragma once

#include <cstdint>

#include "board/learned_evaluation.h"
#include "board/rule.h"

namespace korvel {

class OutputSink;

// The depth every built-in position is searched to by BENCH.
inline constexpr int kBenchmarkDepth = 16;

// Searches the 39 built-in positions to `depth` on the thread pool, writes one progress line per
// position and a summary line, and returns the total node count: with one thread the count is
// the same on every machine and build, the search's signature (one for each rule and
// evaluation). Under renju black is the side with more stones in a position, or the side to move
// when both have as many.
std::uint64_t run_benchmark(OutputSink& out, int depth = kBenchmarkDepth, Rule rule = Rule::freestyle,
                            Evaluation evaluation = Evaluation::classic);

}  // namespace korvel
