#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel {
namespace {

// The words and the full settings expected from them; with no words these are log level 2, one
// thread and one line.
struct CommandLineCase {
  std::vector<std::string> words;
  int log_level;
  bool bench;
  bool pondering;
  std::int64_t threads;
  std::int64_t multi_pv;
  std::string database;
};

// Among several level words the last wins. A number is read up to its first non-digit, so "4x"
// gives 4; zero or no number leaves 1, a negative thread count passes through, and an overflowing
// one stops at INT64_MAX.
TEST(CommandLine, WordsGiveTheirSettings) {
  const CommandLineCase cases[] = {
      {{}, 2, false, false, 1, 1, ""},
      {{"trace"}, 0, false, false, 1, 1, ""},
      {{"DEBUG", "WARN"}, 3, false, false, 1, 1, ""},
      {{"Error"}, 4, false, false, 1, 1, ""},
      {{"threads", "0"}, 2, false, false, 1, 1, ""},
      {{"THREADS", "8"}, 2, false, false, 8, 1, ""},
      {{"threads", "-3"}, 2, false, false, -3, 1, ""},
      {{"THREADS", "DEBUG"}, 2, false, false, 1, 1, ""},  // value consumed even when a keyword
      {{"MULTIPV", "0"}, 2, false, false, 1, 1, ""},
      {{"multipv", "4x"}, 2, false, false, 1, 4, ""},
      {{"MULTIPV"}, 2, false, false, 1, 1, ""},  // last word: no value, default kept
      {{"bench", "pondering", "database", "My.DB"}, 2, true, true, 1, 1, "My.DB"},
      {{"DATABASE", "BENCH"}, 2, false, false, 1, 1, "BENCH"},
      {{"threadsx", "info", "INFOX", "warn"}, 3, false, false, 1, 1, ""},  // whole words only
      {{"PONDERING"}, 2, false, true, 1, 1, ""},
      {{"threads", "99999999999999999999999"}, 2, false, false, INT64_MAX, 1, ""},
  };
  for (const auto& c : cases) {
    StartupOptions options = parse_command_line(c.words);
    std::string label = ::testing::PrintToString(c.words);
    EXPECT_EQ(options.log_level, c.log_level) << label;
    EXPECT_EQ(options.bench, c.bench) << label;
    EXPECT_EQ(options.pondering, c.pondering) << label;
    EXPECT_EQ(options.thread_count, c.threads) << label;
    EXPECT_EQ(options.multi_pv, c.multi_pv) << label;
    EXPECT_EQ(options.database_path, c.database) << label;
  }
}

// RULE and EVALUATION hand their value to INFO as given, which judges it: a word that is no number
// must ask for nothing the engine plays, and a huge value must not wrap around to a valid one.
TEST(CommandLine, RuleAndEvaluationTakeTheNextWord) {
  struct ValueCase {
    std::vector<std::string> words;
    std::optional<std::int64_t> rule;
    std::optional<std::int64_t> evaluation;
  };
  const ValueCase cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{"rule", "4", "Evaluation", "1"}, 4, 1},
      {{"EVALUATION", "BENCH"}, std::nullopt, kUnreadableValue},  // the value, even when a keyword
      {{"RULE", "x"}, kUnreadableValue, std::nullopt},
      {{"EVALUATION", "4294967297"}, std::nullopt, INT32_MAX},
      {{"EVALUATION", "-99999999999"}, std::nullopt, INT32_MIN},
      {{"EVALUATION"}, std::nullopt, std::nullopt},  // last word: no value
      {{"EVALUATION", "0", "evaluation", "1"}, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    const StartupOptions options = parse_command_line(c.words);
    const std::string label = ::testing::PrintToString(c.words);
    EXPECT_EQ(options.rule_value, c.rule) << label;
    EXPECT_EQ(options.evaluation_value, c.evaluation) << label;
  }
  EXPECT_FALSE(parse_command_line({"EVALUATION", "BENCH"}).bench);
}

}  // namespace
}  // namespace korvel
