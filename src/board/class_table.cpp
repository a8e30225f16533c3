/*
 * Reduces the four pattern codes of a square, one per direction, to a single threat class by
 * counting how often each code occurs, so the order of the directions does not matter.
 * build_class_table runs both classifiers over every table index, which turns later classification
 * into one lookup; it must run before either table is read. Renju black first passes its own tests
 * for fives and forbidden shapes, then falls back on the common classifier.
 */
#include "board/class_table.h"

#include <array>

#include "board/learned_evaluation.h"
#include "board/pattern_table.h"

namespace korvel {

std::uint8_t class_table[kClassTableSize];
std::uint8_t renju_black_class_table[kClassTableSize];

namespace {

constexpr int kCodeCount = 14;  // pattern codes 0..13; 14 and 15 keep class 0

// How many of the four directions show each code.
std::array<int, 16> count_codes(int code0, int code1, int code2, int code3) {
  // Sixteen zeroed slots keep every 4-bit code in bounds.
  std::array<int, 16> n{};
  for (int code : {code0, code1, code2, code3}) ++n[code];
  return n;
}

}  // namespace

// The first matching test wins, so the order of the tests is the ranking of the classes.
int classify_codes(int code0, int code1, int code2, int code3) {
  const std::array<int, 16> n = count_codes(code0, code1, code2, code3);
  const int fours = n[FOUR] + n[FOUR_PLUS];
  const int threes = n[SPLIT_THREE] + n[OPEN_THREE];
  const int closed_threes = n[CLOSED_THREE] + n[DOUBLE_CLOSED_THREE];
  constexpr int kForbiddenCodeA = 5;
  constexpr int kForbiddenCodeB = 6;
  if (n[FIVE] >= 1) return CLASS_FIVE;
  if (n[MAKES_FIVE] >= 1) return CLASS_MAKES_FIVE;
  if (n[kForbiddenCodeA] + n[kForbiddenCodeB] >= 1) return CLASS_FORBIDDEN;
  if (n[OPEN_FOUR] >= 1 || fours >= 2) return CLASS_WIN_FOUR;
  // One FOUR_PLUS beside one OPEN_THREE stops here and never reaches CLASS_FOUR_PLUS below.
  if (fours == 1 && threes >= 1) return CLASS_FOUR_THREE;
  if (fours == 0 && threes >= 2) return CLASS_DOUBLE_THREE;
  if ((closed_threes >= 1 && n[FOUR] >= 1) || n[FOUR_PLUS] >= 1) return CLASS_FOUR_PLUS;
  if ((n[CLOSED_THREE] >= 1 && (threes == 1 || n[CLOSED_THREE] >= 2)) || n[DOUBLE_CLOSED_THREE] >= 1)
    return CLASS_THREE_PLUS;
  if (n[FOUR] == 1) return CLASS_FOUR;
  if (threes == 1) return CLASS_THREE;
  return CLASS_NONE;
}

int classify_renju_black_codes(int code0, int code1, int code2, int code3) {
  const std::array<int, 16> n = count_codes(code0, code1, code2, code3);
  if (n[FIVE] >= 1) return CLASS_FIVE;
  // Five first: a move that makes exactly five wins whatever else it makes.
  if (n[MAKES_FIVE] >= 1) return CLASS_MAKES_FIVE;
  if (n[OVERLINE] + n[DOUBLE_FOUR] >= 1) return CLASS_FORBIDDEN;
  // A straight four is one four: its two completions complete the same stones.
  if (n[FOUR] + n[FOUR_PLUS] + n[OPEN_FOUR] >= 2) return CLASS_FORBIDDEN;
  const int cls = classify_codes(code0, code1, code2, code3);
  // Codes alone cannot settle a double three, so the flag is added to the ordinary class: one FOUR
  // and two OPEN_THREE give CLASS_FOUR_THREE with the flag set.
  return n[SPLIT_THREE] + n[OPEN_THREE] >= 2 ? cls | kNeedsRealThreeTest : cls;
}

void build_class_table() {
  for (int index = 0; index < kClassTableSize; ++index) {
    // The lowest four bits hold the first code: index 0x0021 unpacks to 1, 2, 0, 0.
    const int c0 = index & 15;
    const int c1 = index >> 4 & 15;
    const int c2 = index >> 8 & 15;
    const int c3 = index >> 12 & 15;
    const bool valid = c0 < kCodeCount && c1 < kCodeCount && c2 < kCodeCount && c3 < kCodeCount;
    class_table[index] = static_cast<std::uint8_t>(valid ? classify_codes(c0, c1, c2, c3) : CLASS_NONE);
    renju_black_class_table[index] =
        static_cast<std::uint8_t>(valid ? classify_renju_black_codes(c0, c1, c2, c3) : CLASS_NONE);
  }
  // The learned evaluation starts from the classes' weights.
  build_learned_tables();
}

}  // namespace korvel
