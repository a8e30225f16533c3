/*
 * Checks the text helpers on plain strings: trimming blanks, raising case and splitting a line
 * into 64-bit numbers. The cases centre on odd input, where the helpers return a shortened or
 * empty result.
 */
#include "protocol/text_forms.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvel {
namespace {

using Numbers = std::vector<std::int64_t>;

TEST(TextForms, TrimRemovesBlanksAtBothEnds) {
  EXPECT_EQ(trim("  ABOUT \t\r\n"), "ABOUT");
  EXPECT_EQ(trim(" \t\v\r\n "), "");
  EXPECT_EQ(trim("A B"), "A B");
  EXPECT_EQ(trim(""), "");
}

TEST(TextForms, UpperCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(to_upper("turn 7,7 \xc3\xa9z"), "TURN 7,7 \xc3\xa9Z");
  // The explicit length 3 keeps the zero byte inside the string; without it the literal would end
  // after one letter.
  EXPECT_EQ(to_upper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(TextForms, SplitNumbers) {
  struct Case {
    std::string text;
    std::string_view separators;
    Numbers expected;
  };
  // A field without a leading number ends the list, so "7,y,9" gives only 7, while letters after
  // digits are skipped, as in "7a,8". Numbers too large for 64 bits stop at the type's limits.
  const Case cases[] = {
      {"7,7", kCommaSeparators, {7, 7}},
      {"7, 8", kCommaSeparators, {7, 8}},
      {"7,y,9", kCommaSeparators, {7}},
      {"7a,8", kCommaSeparators, {7, 8}},
      {"", kCommaSeparators, {}},
      {",,,", kCommaSeparators, {}},
      {"  12 ,13", kCommaSeparators, {12, 13}},
      {"-3,+4", kCommaSeparators, {-3, 4}},
      {"15 20", kCommaSeparators, {15}},
      {"15 20", kBlankCommaSeparators, {15, 20}},
      {"1,2,3", kCommaSeparators, {1, 2, 3}},
      {"99999999999999999999,-99999999999999999999", kCommaSeparators,
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}},
      {"9223372036854775807,-9223372036854775808", kCommaSeparators,
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}},
      {"-,5", kCommaSeparators, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_numbers(c.text, c.separators), c.expected) << c.text;
}

}  // namespace
}  // namespace korvel
