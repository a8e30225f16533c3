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

// Reads a decimal integer from the start of the text: leading white space and one sign are
// allowed, reading stops at the first non-digit. Returns nothing when no digit was read. Values
// beyond 64 bits saturate to the largest or smallest 64-bit value instead of wrapping.
std::optional<std::int64_t> parse_leading_int64(std::string_view text);

// Cuts the text at any of the separator characters (runs of separators give no empty tokens)
// and converts the tokens in order, stopping at the first token without digits.
std::vector<std::int64_t> split_numbers(std::string_view text, std::string_view separators);

}  // namespace korvel
