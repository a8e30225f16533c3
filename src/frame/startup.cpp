#include "frame/startup.h"

#include <new>
#include <optional>
#include <string>

#include "bench/benchmark.h"
#include "board/class_table.h"
#include "board/pattern_table.h"
#include "frame/command_line.h"
#include "frame/logger.h"
#include "frame/random.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/termination.h"
#include "protocol/line_io.h"
#include "protocol/protocol.h"
#include "search/reductions.h"
#include "search/thread.h"
#include "tt/transposition_table.h"

namespace korvel {

namespace {

constexpr int kStartupBoardSize = 20;

// The evaluation in force before any EVALUATION word or INFO evaluation: classic, but for the
// package built for managers that can pass neither (the CMake option KORVEL_DEFAULT_EVALUATION,
// which tools/dist.sh sets to learned for it).
#ifndef KORVEL_DEFAULT_EVALUATION
#define KORVEL_DEFAULT_EVALUATION classic
#endif
constexpr Evaluation kDefaultEvaluation = Evaluation::KORVEL_DEFAULT_EVALUATION;

// BENCH's setting from its command-line word: `fallback` without the word; nothing, after the
// ERROR line, for a value this engine does not play.
template <typename Setting>
std::optional<Setting> bench_setting(const std::optional<std::int64_t>& value, Setting fallback,
                                     std::optional<Setting> (*from_value)(std::int64_t),
                                     std::string (*unsupported_text)(std::int64_t), OutputSink& output) {
  if (!value) return fallback;
  const std::optional<Setting> asked = from_value(*value);
  if (!asked) output.send_line(unsupported_text(*value));
  return asked;
}

[[noreturn]] void on_out_of_memory() {
  constexpr char kMessage[] = "korvel: out of memory\n";
  platform::write_stderr(kMessage, sizeof kMessage - 1);
  std::_Exit(kOutOfMemoryExitStatus);
}

}  // namespace

void install_out_of_memory_handler() { std::set_new_handler(on_out_of_memory); }

void initialize_engine(const StartupOptions& options) {
  // Every table a search thread's board reads must exist before the pool creates that board.
  init_reductions(kDefaultCautionFactor);
  build_pattern_tables();
  build_class_table();
  thread_pool().set_size(options.thread_count, options.multi_pv);
  transposition_table().resize(kStartupHashBytes);
}

EngineStart start_engine(const std::vector<std::string>& words, std::shared_ptr<LineSource> input,
                         OutputSink& output) {
  engine_random().seed(platform::calendar_seconds());
  StartupOptions options = parse_command_line(words);
  Logger::init(options.log_level);
  initialize_engine(options);

  EngineStart start;
  if (options.bench) {
    const auto rule =
        bench_setting(options.rule_value, Rule::freestyle, rule_from_value, unsupported_rule_text, output);
    const auto evaluation = bench_setting(options.evaluation_value, kDefaultEvaluation, evaluation_from_value,
                                          unsupported_evaluation_text, output);
    if (!rule || !evaluation) {
      start.exit_status = kUnsupportedSettingExitStatus;
      return start;
    }
    run_benchmark(output, kBenchmarkDepth, *rule, *evaluation);
    return start;
  }

  start.protocol = std::make_unique<Protocol>(kStartupBoardSize, std::move(input), output);
  Protocol& protocol = *start.protocol;
  // From here on a SIGTERM or a closed console ends the protocol as END does, so that the
  // destructor saves the database.
  platform::on_termination_request(protocol.end_requester());
  if (options.pondering) protocol.push_input("info pondering 1");
  if (options.rule_value) protocol.push_input("info rule " + std::to_string(*options.rule_value));
  // The word comes after the build's default and overrides it; neither prints a line when it
  // is supported.
  if (kDefaultEvaluation != Evaluation::classic)
    protocol.push_input(std::string("info evaluation ") + std::to_string(static_cast<int>(kDefaultEvaluation)));
  if (options.evaluation_value) protocol.push_input("info evaluation " + std::to_string(*options.evaluation_value));
  if (!options.database_path.empty()) protocol.set_database(options.database_path);
  return start;
}

int run_engine(const std::vector<std::string>& words, std::shared_ptr<LineSource> input, OutputSink& output) {
  EngineStart start = start_engine(words, std::move(input), output);
  if (start.protocol == nullptr) return start.exit_status;
  start.protocol->run();
  return 0;
}

}  // namespace korvel
