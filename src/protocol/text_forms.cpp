#include "protocol/text_forms.h"

#include <limits>

namespace korvel {

std::string trim(std::string_view text) {
  auto first = text.find_first_not_of(kBlankCharacters);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kBlankCharacters);
  return std::string(text.substr(first, last - first + 1));
}

std::string to_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::optional<std::int64_t> parse_leading_int64(std::string_view text) {
  std::size_t i = 0;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;

  // Accumulate the magnitude as unsigned; once it passes the 64-bit range, stay saturated.
  constexpr std::uint64_t kPositiveLimit = std::numeric_limits<std::int64_t>::max();
  constexpr std::uint64_t kNegativeLimit = kPositiveLimit + 1;
  const std::uint64_t limit = negative ? kNegativeLimit : kPositiveLimit;
  std::uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == kNegativeLimit) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

std::vector<std::int64_t> split_numbers(std::string_view text, std::string_view separators) {
  std::vector<std::int64_t> numbers;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = text.find_first_not_of(separators, pos);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    auto number = parse_leading_int64(text.substr(start, end - start));
    if (!number) break;
    numbers.push_back(*number);
    pos = end;
  }
  return numbers;
}

}  // namespace korvel
