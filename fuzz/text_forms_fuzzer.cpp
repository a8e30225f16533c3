// The text forms the protocol reads and writes, checked against simple reference readings: trim,
// upper case, decimal numbers, number lists, letter-number squares, command and INFO key words,
// and the splitting of the input byte stream into lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/types.h"
#include "protocol/commands.h"
#include "protocol/line_io.h"
#include "protocol/text_forms.h"

namespace korvel {
namespace {

// Kept small so that longer texts reach the splitter in several pieces, and a line or a CR LF pair
// can be split between two calls of feed.
constexpr std::size_t kMaxChunk = 64;

void require(bool condition) {
  if (!condition) std::abort();
}

bool is_blank(char c) { return kBlankCharacters.find(c) != std::string_view::npos; }

// Checks trim and to_upper by properties of their results: no blank at either end, nothing changed
// in between, and a second trim that changes nothing.
void check_trim_and_upper(std::string_view text) {
  const std::string trimmed = trim(text);
  require(trimmed.empty() || (!is_blank(trimmed.front()) && !is_blank(trimmed.back())));
  // The trimmed text must be one unbroken piece of the input. An all-blank input trims to the
  // empty string, which find locates at 0, so it passes too.
  require(text.find(trimmed) != std::string_view::npos);
  require(trim(trimmed) == trimmed);
  const std::string upper = to_upper(text);
  require(upper.size() == text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only the 26 ASCII letters may change. Bytes above 0x7f have to come through untouched,
    // whatever the locale says about them.
    require(upper[i] == (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c));
  }
}

// Reference: white space, an optional sign, digits, accumulated wide and saturated.
std::optional<std::int64_t> reference_int(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos) ++i;
  bool negative = false;
  // At most one sign is consumed, so "+-5" stops at the '-' on the next line and counts as no
  // number.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  __int128 value = 0;
  // Digits stop being added once the value reaches 2^70, but the loop still walks over them. The
  // value therefore stays below about 2^74, which cannot overflow 128 bits, and is still far
  // outside the 64-bit range, so the clamps below saturate it.
  constexpr __int128 kCap = static_cast<__int128>(1) << 70;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < kCap) value = value * 10 + (text[i] - '0');
  // The sign is applied before clamping because the range is lopsided: -9223372036854775808 is
  // valid while its positive counterpart saturates to one less.
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (value < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Compares the parsers with reference_int, first on the whole text and then piece by piece for
// both separator sets.
void check_numbers(std::string_view text) {
  require(parse_leading_int64(text) == reference_int(text));
  for (std::string_view separators : {kCommaSeparators, kBlankCommaSeparators}) {
    std::vector<std::int64_t> expected;
    std::size_t start = 0;
    // A run of separators counts as one, and leading or trailing ones yield no empty piece.
    while ((start = text.find_first_not_of(separators, start)) != std::string_view::npos) {
      std::size_t end = text.find_first_of(separators, start);
      if (end == std::string_view::npos) end = text.size();
      const std::optional<std::int64_t> number = reference_int(text.substr(start, end - start));
      // The first piece without a leading number ends the list, so numbers after it are not
      // expected in the result.
      if (!number) break;
      expected.push_back(*number);
      start = end;
    }
    require(split_numbers(text, separators) == expected);
  }
}

void check_move_list(std::string_view text, int height, int width) {
  const std::vector<std::uint32_t> moves = parse_move_list(height, width, text);
  // Each parsed move must have used up at least two characters, a letter and a digit, so a text of
  // five characters gives two moves at most.
  require(moves.size() * 2 <= text.size());
  std::uint32_t color = kColorBits1;
  for (std::uint32_t move : moves) {
    // Above the low ten bits a move may carry nothing but its colour, and the colours must
    // alternate, starting with kColorBits1.
    require((move & ~0x3ffu) == color);
    require(point_x(move_square(move)) < width && point_y(move_square(move)) < height);
    color = color == kColorBits1 ? kColorBits2 : kColorBits1;
  }
}

// A square written in letter-number notation reads back as itself.
void check_square_round_trip(int height, int width, int y, int x) {
  // The text functions take the row before the column, while make_point takes x first; swapping
  // them would go unnoticed only on the diagonal.
  const std::string text = letter_number_text(height, y, x);
  require(parse_move_list(height, width, text) == std::vector<std::uint32_t>{make_point(x, y) | kColorBits1});
  const std::string shown = move_text(height, true, make_point(x, y) | kColorBits1);
  require(shown == text);
}

void check_command_words(std::string_view text) {
  const std::string line = to_upper(trim(text));
  const IdentifiedCommand command = identify_command(line);
  if (command.id == CommandId::UNKNOWN) {
    // An unrecognised line must not leave a stray argument behind for the caller to act on.
    require(command.argument.empty());
    return;
  }
  const std::string_view word = command_word(command.id);
  // The word has to end at the line's end or at a space, so a longer word that merely begins with
  // a command is not taken for it. The index is valid because a line that starts with the word and
  // differs in size is longer.
  require(line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' '));
  require(command.argument == trim(std::string_view(line).substr(word.size())));
  // Run on the argument of whichever command was found, not just INFO, which gives the key reader
  // more varied input.
  const IdentifiedInfo info = identify_info_key(command.argument);
  if (info.key == InfoKey::NONE) require(info.value.empty());
}

// Fed in random chunks, the splitter gives the lines of the whole text, and the lines joined by
// line feeds give the text back with each line end (LF, CR LF or a lone CR) written as one line
// feed (lines are short here, so none is cut).
void check_line_splitting(std::string_view text, FuzzedDataProvider& chunks) {
  ByteLineSplitter splitter;
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // At least one byte is taken each time, so the loop ends even when the provider has run dry
    // and returns the lower bound.
    const std::size_t size = std::min(text.size() - pos, chunks.ConsumeIntegralInRange<std::size_t>(1, kMaxChunk));
    splitter.feed(text.data() + pos, size);
    pos += size;
    while (splitter.take_line(line)) lines.push_back(line);
  }
  // Text after the last line end comes out only here, since take_line hands over finished lines.
  if (std::optional<std::string> rest = splitter.finish()) lines.push_back(*rest);
  std::string expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      expected += text[i];
      continue;
    }
    expected += '\n';
    // Steps over the LF of a CR LF so the pair counts once: "a\r\nb\rc" becomes "a\nb\nc".
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  // The join adds a line feed after every line, including a last one that had none in the text, so
  // that one is removed again.
  if (!expected.empty() && expected.back() != '\n') joined.pop_back();
  require(joined == expected);
}

}  // namespace
}  // namespace korvel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel;
  FuzzedDataProvider provider(data, size);
  const int height = provider.ConsumeIntegralInRange(kMinBoardSize, kMaxBoardSize);
  const int width = provider.ConsumeIntegralInRange(kMinBoardSize, kMaxBoardSize);
  // Drawn after the board size because the range depends on it: the square is on the board for
  // every input.
  const int y = provider.ConsumeIntegralInRange(0, height - 1);
  const int x = provider.ConsumeIntegralInRange(0, width - 1);
  const std::uint32_t move = provider.ConsumeIntegral<std::uint32_t>();
  const int score = provider.ConsumeIntegral<int>();
  const std::uint64_t nodes = provider.ConsumeIntegral<std::uint64_t>();
  // The string may stop before the data does; what is left over supplies the chunk sizes for
  // check_line_splitting.
  const std::string text = provider.ConsumeRandomLengthString();

  check_trim_and_upper(text);
  check_numbers(text);
  check_move_list(text, height, width);
  check_square_round_trip(height, width, y, x);
  check_command_words(text);
  (void)move_text(height, false, move);
  (void)move_text(height, true, move);
  const std::string score_shown = score_text(score);
  // Ordinary scores are shown in quarters, truncated towards zero: 7 gives "1" and -7 gives "-1".
  // For scores beyond the threshold the text is produced but not compared.
  if (score >= -kMateScoreThreshold && score <= kMateScoreThreshold) require(score_shown == std::to_string(score / 4));
  require(!node_count_text(nodes).empty());
  check_line_splitting(text, provider);
  return 0;
}
