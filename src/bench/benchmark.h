#pragma once

#include <cstdint>

namespace korvel {

class OutputSink;

// Searches the built-in positions and writes the speed report; returns the total node count.
std::uint64_t run_benchmark(OutputSink& out);

}  // namespace korvel
