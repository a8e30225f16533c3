/*
 * Turns the startup words into a StartupOptions in one pass from left to right. Flags take effect
 * at once, while settings that need a value consume the following word, whatever it says. Unknown
 * words are skipped without an error, and when a setting is repeated the later one wins.
 */
#include "frame/command_line.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "protocol/text_forms.h"

namespace korvel {

namespace {

enum class Word {
  Trace, Debug, Info, Warn, Error, Bench, Pondering, Threads, MultiPv, Database, Rule, Evaluation, None
};

// Tried in this order; the first whole-word match wins.
constexpr std::array<std::pair<std::string_view, Word>, 12> kWords{{
    {"TRACE", Word::Trace},
    {"DEBUG", Word::Debug},
    {"INFO", Word::Info},
    {"WARN", Word::Warn},
    {"ERROR", Word::Error},
    {"BENCH", Word::Bench},
    {"PONDERING", Word::Pondering},
    {"THREADS", Word::Threads},
    {"MULTIPV", Word::MultiPv},
    {"DATABASE", Word::Database},
    {"RULE", Word::Rule},
    {"EVALUATION", Word::Evaluation},
}};

Word classify(const std::string& word) {
  std::string upper = to_upper(word);
  for (const auto& [text, kind] : kWords)
    if (upper == text) return kind;
  return Word::None;
}

// A count of 0 means "the default": one thread, one variation.
std::int64_t count_value(const std::string& word) {
  // Text without a readable number becomes 0 here and so also ends as 1, while a negative number
  // is returned as it is.
  std::int64_t n = parse_leading_int64(word).value_or(0);
  return n == 0 ? 1 : n;
}

}  // namespace

StartupOptions parse_command_line(const std::vector<std::string>& words) {
  StartupOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    Word kind = classify(words[i]);
    // A setting that comes last has no value to take and changes nothing.
    bool has_value = i + 1 < words.size();
    switch (kind) {
      case Word::Trace: options.log_level = 0; break;
      case Word::Debug: options.log_level = 1; break;
      case Word::Info: options.log_level = 2; break;
      case Word::Warn: options.log_level = 3; break;
      case Word::Error: options.log_level = 4; break;
      case Word::Bench: options.bench = true; break;
      case Word::Pondering: options.pondering = true; break;
      case Word::Threads:
        // Advancing i keeps the value from being classified as a word of its own: DATABASE
        // followed by info sets the path to info and leaves the log level alone.
        if (has_value) options.thread_count = count_value(words[++i]);
        break;
      case Word::MultiPv:
        if (has_value) options.multi_pv = count_value(words[++i]);
        break;
      case Word::Database:
        if (has_value) options.database_path = words[++i];
        break;
      case Word::Rule:
        // An unreadable rule is recorded as kUnreadableValue instead of silently leaving the
        // default in place.
        if (has_value) options.rule_value = parse_leading_int64(words[++i]).value_or(kUnreadableValue);
        break;
      case Word::Evaluation:
        // Here the number, or its fallback, also passes through saturate_int32 before it is
        // stored.
        if (has_value)
          options.evaluation_value = saturate_int32(parse_leading_int64(words[++i]).value_or(kUnreadableValue));
        break;
      case Word::None: break;
    }
  }
  return options;
}

}  // namespace korvel
