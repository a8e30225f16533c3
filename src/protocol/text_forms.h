#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Characters that trim removes at both ends of a text.
inline constexpr std::string_view kBlankCharacters = " \t\v\r\n";

// Separator sets of split_numbers: the protocol's, and START's in GUI mode.
inline constexpr std::string_view kCommaSeparators = ",";
inline constexpr std::string_view kBlankCommaSeparators = " ,";

std::string trim(std::string_view text);

// ASCII letters a-z become A-Z; every other byte stays as it is.
std::string to_upper(std::string_view text);

// Input echoed in a reply: every byte outside printable ASCII (control bytes, DEL, bytes of 0x80
// and above) becomes '?', so that no echo can end a line, move a terminal or break an encoding
// on the manager's side.
std::string printable_text(std::string_view text);

// Reads a decimal integer from the start of the text: leading white space and one sign are
// allowed, reading stops at the first non-digit. Returns nothing when no digit was read. Values
// beyond 64 bits saturate to the largest or smallest 64-bit value instead of wrapping.
std::optional<std::int64_t> parse_leading_int64(std::string_view text);

// Managers send "no limit" as 2147483647 or larger (even 2^62 - 1): keeping only the low 32 bits
// could turn that into a negative or zero limit, or a huge setting into a valid one, so settings
// saturate to the 32-bit range.
std::int32_t saturate_int32(std::int64_t n);

// Cuts the text at any of the separator characters (runs of separators give no empty tokens)
// and converts the tokens in order, stopping at the first token without digits.
std::vector<std::int64_t> split_numbers(std::string_view text, std::string_view separators);

}  // namespace korvel

namespace korvel {

// Scores above this are wins, below its negation losses (a "+M"/"-M" distance is shown).
inline constexpr int kMateScoreThreshold = 31743;
inline constexpr int kFiveOnBoardScore = 32000;

// "+M<plies>" for a win, "-M<plies>" for a loss, otherwise the score divided by 4 (toward zero).
std::string score_text(int value);

// A square in letter-number notation: 'a' + x, then height - y.
std::string letter_number_text(int height, int y, int x);

// The text of a move word for search reports. In GUI mode letter-number notation; otherwise a
// colour character (' ', 'X', 'O', '.'), 'a' + y, then x. "(none)" for the empty move and
// "(0000)" for the null-move marker.
std::string move_text(int height, bool gui_mode, std::uint32_t move);

// Squares of a letter-number text such as "h8h5h3", with colours alternating from 0x400;
// stops at the first character that is no letter or at a square outside width x height.
std::vector<std::uint32_t> parse_move_list(int height, int width, std::string_view text);

// Node counts in reports: as is up to 10 000, then k, M and G units (integer division).
std::string node_count_text(std::uint64_t nodes);

}  // namespace korvel
