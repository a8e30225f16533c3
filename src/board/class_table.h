#pragma once

#include <cstdint>

namespace korvel {

// Threat classes of one colour on one square: what a stone there makes over its four lines.
enum ThreatClass : std::uint8_t {
  CLASS_NONE = 0,
  CLASS_FORBIDDEN = 1,  // black's forbidden points under renju
  CLASS_THREE_PLUS = 2,
  CLASS_THREE = 3,
  CLASS_FOUR = 4,
  CLASS_FOUR_PLUS = 5,
  CLASS_DOUBLE_THREE = 6,
  CLASS_FOUR_THREE = 7,
  CLASS_WIN_FOUR = 8,
  CLASS_MAKES_FIVE = 9,
  CLASS_FIVE = 10,
};
inline constexpr int kThreatClassCount = 11;

// Indexed by the four pattern codes of a square for one colour:
// code(dir 0) + 16 code(dir 1) + 256 code(dir 2) + 4096 code(dir 3).
inline constexpr int kClassTableSize = 1 << 16;
extern std::uint8_t class_table[kClassTableSize];
// The same for black under renju, whose two fours, overlines and two threes are forbidden. Where
// the codes show two threes the class carries kNeedsRealThreeTest: whether a three is real
// depends on squares beyond its lines, so the board settles those squares itself.
extern std::uint8_t renju_black_class_table[kClassTableSize];
inline constexpr std::uint8_t kNeedsRealThreeTest = 0x80;

// Fills the threat-class table; must run before any Board is created.
void build_class_table();

inline int class_of(int code0, int code1, int code2, int code3) {
  return class_table[code0 | code1 << 4 | code2 << 8 | code3 << 12];
}

// The class rules themselves, from the four codes (used to build the tables).
int classify_codes(int code0, int code1, int code2, int code3);
int classify_renju_black_codes(int code0, int code1, int code2, int code3);

inline int code_index(int code0, int code1, int code2, int code3) {
  return code0 | code1 << 4 | code2 << 8 | code3 << 12;
}

}  // namespace korvel
