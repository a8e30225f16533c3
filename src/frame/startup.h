#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

class LineSource;
class OutputSink;
class Protocol;

// Exit status when memory runs out: the manager must see a failure, never a clean exit.
inline constexpr int kOutOfMemoryExitStatus = 3;
// BENCH RULE or BENCH EVALUATION with a value that asks for nothing this engine plays.
inline constexpr int kUnsupportedSettingExitStatus = 2;

// The hash table's budget from start-up until a manager sets one: the protocol's default MAX_MEMORY.
inline constexpr std::uint64_t kStartupHashBytes = 5242880;

// Installs the handler that ends the process with kOutOfMemoryExitStatus and one stderr line
// when an allocation fails.
void install_out_of_memory_handler();

struct StartupOptions;

// Builds the tables, the search thread and the transposition table, in the order the boards
// need them. run_engine calls it; tests that drive a Protocol in-process call it once.
void initialize_engine(const StartupOptions& options);

// The engine after the process set-up, up to its command loop: builds the tables, then either runs
// the benchmark (no protocol; `exit_status` is the process's) or makes the protocol on the given
// input and output with the command-line settings queued. `words` are the command-line words after
// the program name.
struct EngineStart {
  std::unique_ptr<Protocol> protocol;
  int exit_status = 0;
};
EngineStart start_engine(const std::vector<std::string>& words, std::shared_ptr<LineSource> input,
                         OutputSink& output);

// The whole engine: start_engine, then the protocol until END or the end of input. Returns the
// exit status.
int run_engine(const std::vector<std::string>& words, std::shared_ptr<LineSource> input, OutputSink& output);

}  // namespace korvel
