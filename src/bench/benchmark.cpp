#include "bench/benchmark.h"

namespace korvel {

// The built-in positions arrive with the search; BENCH already calls this in its place.
std::uint64_t run_benchmark(OutputSink& /*out*/) { return 0; }

}  // namespace korvel
