/*
 * Checks class_of, which turns the pattern codes of a square's four directions into one class. A
 * table of worked cases fixes the expected class for chosen mixes of codes, and an exhaustive loop
 * then shows that the order of the four codes makes no difference. Callers can therefore pass the
 * directions in whatever order they hold them.
 */
#include "board/class_table.h"

#include <gtest/gtest.h>

#include "board/pattern_table.h"

namespace korvel {
namespace {

TEST(ClassTable, WorkedExamples) {
  struct Case {
    int codes[4];
    int cls;
  };
  const Case cases[] = {
      {{NONE, NONE, NONE, NONE}, CLASS_NONE},
      {{OCCUPIED, OCCUPIED, OCCUPIED, OCCUPIED}, CLASS_NONE},
      {{CLOSED_THREE, NONE, NONE, NONE}, CLASS_NONE},          // a lone closed three
      {{OPEN_THREE, CLOSED_THREE, NONE, NONE}, CLASS_THREE_PLUS},
      {{CLOSED_THREE, CLOSED_THREE, NONE, NONE}, CLASS_THREE_PLUS},
      {{DOUBLE_CLOSED_THREE, NONE, NONE, NONE}, CLASS_THREE_PLUS},
      {{FOUR, NONE, NONE, NONE}, CLASS_FOUR},
      {{FOUR, OPEN_THREE, NONE, NONE}, CLASS_FOUR_THREE},
      {{FOUR, FOUR, NONE, NONE}, CLASS_WIN_FOUR},
      {{FOUR, CLOSED_THREE, NONE, NONE}, CLASS_FOUR_PLUS},
      {{DOUBLE_CLOSED_THREE, FOUR, NONE, NONE}, CLASS_FOUR_PLUS},  // either kind of closed three
      {{DOUBLE_CLOSED_THREE, FOUR, OCCUPIED, OCCUPIED}, CLASS_FOUR_PLUS},
      {{FOUR_PLUS, NONE, NONE, NONE}, CLASS_FOUR_PLUS},
      {{OPEN_FOUR, NONE, NONE, NONE}, CLASS_WIN_FOUR},
      {{SPLIT_THREE, OPEN_THREE, NONE, NONE}, CLASS_DOUBLE_THREE},
      {{SPLIT_THREE, NONE, NONE, NONE}, CLASS_THREE},
      {{MAKES_FIVE, OPEN_FOUR, NONE, NONE}, CLASS_MAKES_FIVE},
      {{FIVE, OCCUPIED, OCCUPIED, OCCUPIED}, CLASS_FIVE},
  };
  for (const Case& c : cases) {
    // The class depends only on how many directions carry each code: every order agrees.
    const int* k = c.codes;
    EXPECT_EQ(class_of(k[0], k[1], k[2], k[3]), c.cls) << k[0] << " " << k[1];
    EXPECT_EQ(class_of(k[3], k[2], k[1], k[0]), c.cls) << k[0] << " " << k[1];
    EXPECT_EQ(class_of(k[1], k[3], k[0], k[2]), c.cls) << k[0] << " " << k[1];
  }
  // One 14 among 1s still gives CLASS_NONE, whereas a single 5 is enough for CLASS_FORBIDDEN.
  EXPECT_EQ(class_of(14, 1, 1, 1), CLASS_NONE);
  EXPECT_EQ(class_of(5, 1, 1, 1), CLASS_FORBIDDEN);  // reserved codes only
}

TEST(ClassTable, SymmetricInItsFourIndices) {
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b)
      for (int c = 0; c < 16; ++c)
        for (int d = 0; d < 16; ++d) {
          const int cls = class_of(a, b, c, d);
          // Swapping the neighbours a-b, b-c and c-d is enough: each of the 24 orders is a chain
          // of such swaps, and as the loops visit all 65,536 index tuples, every link of the chain
          // is itself checked.
          ASSERT_EQ(cls, class_of(b, a, c, d));
          ASSERT_EQ(cls, class_of(a, c, b, d));
          ASSERT_EQ(cls, class_of(a, b, d, c));
        }
}

}  // namespace
}  // namespace korvel
