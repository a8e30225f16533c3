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

int run_engine(const std::vector<std::string>& words, std::shared_ptr<LineSource> input, OutputSink& output) {
  engine_random().seed(platform::calendar_seconds());
  StartupOptions options = parse_command_line(words);
  Logger::init(options.log_level);
  initialize_engine(options);

  if (options.bench) {
    Rule rule = Rule::freestyle;
    if (options.rule_value) {
      const std::optional<Rule> asked = rule_from_value(*options.rule_value);
      if (!asked) {
        output.send_line("ERROR rule " + std::to_string(*options.rule_value) +
                         " is not supported (0 freestyle, 1 standard, 4 renju)");
        return kUnsupportedRuleExitStatus;
      }
      rule = *asked;
    }
    run_benchmark(output, kBenchmarkDepth, rule);
    return 0;
  }

  Protocol protocol(kStartupBoardSize, std::move(input), output);
  // From here on a SIGTERM or a closed console ends the protocol as END does, so that the
  // destructor saves the database.
  platform::on_termination_request(protocol.end_requester());
  if (options.pondering) protocol.push_input("info pondering 1");
  if (options.rule_value) protocol.push_input("info rule " + std::to_string(*options.rule_value));
  if (!options.database_path.empty()) protocol.set_database(options.database_path);
  protocol.run();
  return 0;
}

}  // namespace korvel
