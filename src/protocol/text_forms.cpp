/*
 * Converts between protocol text and values, with no shared state: each function works only on its
 * arguments. Incoming text is trimmed, upper-cased and split into integers that saturate instead
 * of wrapping, while scores, moves and node counts are turned into short display strings. The list
 * parsers return what they read before the first bad item rather than reporting an error, so
 * callers judge success by the number of entries.
 */
#include "protocol/text_forms.h"

#include <algorithm>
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

std::string printable_text(std::string_view text) {
  constexpr unsigned char kFirstPrintable = 0x20, kLastPrintable = 0x7e;
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kFirstPrintable || byte > kLastPrintable) c = '?';
  }
  return out;
}

// Text after the digits is ignored ("12abc" gives 12). Without a digit after the optional sign the
// result is empty, which keeps "no number" distinct from 0.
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
    // Tests before multiplying, so the product cannot wrap. With the positive limit ending in 807,
    // magnitude 922337203685477580 still accepts a digit 7 but saturates on 8.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // The magnitude 2^63 has no positive int64 counterpart to negate, so the minimum is returned
  // directly.
  if (magnitude == kNegativeLimit) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

std::int32_t saturate_int32(std::int64_t n) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

// Runs of separators count as one, so with a comma separator "7,,8" gives two numbers. The first
// piece that doesn't start with a number ends the list: "7,x,8" gives only 7.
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

namespace korvel {

namespace {

// A move's low 12 bits hold x in bits 0-4, y in bits 5-9 and the colour in bits 10-11.
constexpr std::uint32_t kMoveMask = 0xFFF;
constexpr std::uint32_t kNullMoveMarker = 0x3FF;
constexpr std::uint32_t kColor1Bits = 0x400;
constexpr std::uint32_t kColor2Bits = 0x800;
constexpr int kNoSquareCoordinate = 31;

}  // namespace

std::string score_text(int value) {
  if (value > kMateScoreThreshold) return "+M" + std::to_string(kFiveOnBoardScore - value);
  if (value < -kMateScoreThreshold) {
    int plies = kFiveOnBoardScore + value;
    return "-M" + std::to_string(plies < 0 ? 0 : plies);
  }
  // Division truncates towards zero, so scores from -3 to 3 all print as "0".
  return std::to_string(value / 4);
}

// Rows are numbered from the bottom, starting at 1: on height 15, y 7 and x 7 give "h8".
std::string letter_number_text(int height, int y, int x) {
  std::string text(1, static_cast<char>('a' + x));
  text += std::to_string(height - y);
  return text;
}

std::string move_text(int height, bool gui_mode, std::uint32_t move) {
  std::uint32_t low = move & kMoveMask;
  if (low == 0) return "(none)";
  // Must precede the coordinate check: this marker has 31 in both coordinates and would otherwise
  // yield an empty string.
  if (low == kNullMoveMarker) return "(0000)";
  int x = static_cast<int>(move & 31);
  int y = static_cast<int>((move >> 5) & 31);
  if (x == kNoSquareCoordinate || y == kNoSquareCoordinate) return {};
  if (gui_mode) return letter_number_text(height, y, x);
  static constexpr char kColorCharacter[4] = {' ', 'X', 'O', '.'};
  std::string text(1, kColorCharacter[(move >> 10) & 3]);
  // Here the letter is the row and the number the zero-based column, the reverse of the GUI form:
  // 0x4E7 (x 7, y 7) prints "Xh7".
  text.push_back(static_cast<char>('a' + y));
  text += std::to_string(x);
  return text;
}

// Colours alternate from the first move. On 15 x 15, "h1h15i1" gives (x 7, y 14), (7, 0) and (8,
// 14). Repeated squares are accepted, and swap2_opening_squares checks for them itself.
std::vector<std::uint32_t> parse_move_list(int height, int width, std::string_view text) {
  std::vector<std::uint32_t> moves;
  std::uint32_t color = kColor1Bits;
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < text.size()) {
    char letter = text[i];
    int x;
    if (letter >= 'a' && letter <= 'z') {
      x = letter - 'a';
    } else if (letter >= 'A' && letter <= 'Z') {
      x = letter - 'A';
    } else {
      break;
    }
    ++i;
    // One or two digits: two when the character after the next one is a digit.
    std::size_t digits = (i + 1 < text.size() && is_digit(text[i + 1])) ? 2 : 1;
    if (i + digits > text.size()) break;
    int number = 0;
    for (std::size_t k = 0; k < digits; ++k) number = number * 10 + (text[i + k] - '0');
    i += digits;
    // A square off the board ends the list, which is how swap2_opening_squares notices that an
    // opening doesn't fit.
    if (x >= width || number - 1 >= height || number - 1 < 0) break;
    int y = height - number;
    moves.push_back((static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 5) | color));
    color = color == kColor1Bits ? kColor2Bits : kColor1Bits;
  }
  return moves;
}

// Each limit is inclusive and the division truncates: 10,000 prints in full, 10,001 as "10k" and
// 19,999 as "19k".
std::string node_count_text(std::uint64_t nodes) {
  constexpr std::uint64_t kPlainLimit = 10'000;
  constexpr std::uint64_t kKiloLimit = 10'000'000;
  constexpr std::uint64_t kMegaLimit = 10'000'000'000ull;
  if (nodes <= kPlainLimit) return std::to_string(nodes);
  if (nodes <= kKiloLimit) return std::to_string(nodes / 1'000) + "k";
  if (nodes <= kMegaLimit) return std::to_string(nodes / 1'000'000) + "M";
  return std::to_string(nodes / 1'000'000'000) + "G";
}

}  // namespace korvel
