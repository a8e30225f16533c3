/*
 * Pins the generator's output sequence: the unseeded start, repeatability for equal seeds, and the
 * number of steps that seeding skips.
 */
#include "frame/random.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(Random, FirstOutputIsThePublishedXorshift128Value) {
  Random random;
  EXPECT_EQ(random.next(), 3701687786u);
}

TEST(Random, SameSecondGivesSameSequenceAndOtherSecondsDiffer) {
  Random a, b, c;
  a.seed(1'700'000'000);
  b.seed(1'700'000'000);
  c.seed(1'700'000'001);
  bool differs = false;
  for (int i = 0; i < 16; ++i) {
    std::uint32_t va = a.next();
    EXPECT_EQ(va, b.next());
    // Single outputs may coincide, so one difference in sixteen is enough.
    differs |= va != c.next();
  }
  EXPECT_TRUE(differs);
}

TEST(Random, SeedSkipsTheMixedCountOfSteps) {
  // s = 3: s*s = 9, r = 3701687786, skip = (r ^ 9) & 0xFFFF steps after the first.
  Random seeded, manual;
  seeded.seed(3);
  std::uint32_t r = manual.next();
  // The low 16 bits of r are 17898, and 17898 ^ 9 = 17891 steps are skipped.
  std::uint32_t skip = (r ^ 9u) & 0xFFFFu;
  for (std::uint32_t i = 0; i < skip; ++i) manual.next();
  EXPECT_EQ(seeded.next(), manual.next());
}

}  // namespace
}  // namespace korvel
