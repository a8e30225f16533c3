/*
 * Pins the bit layout of points and moves, the scale of win values and the hash keys, all of which
 * other code relies on as plain numbers. A point is y * 32 + x, so 19,19 gives 627.
 */
#include "board/types.h"

#include <gtest/gtest.h>

#include <set>

#include "board/zobrist.h"

namespace korvel {
namespace {

TEST(Types, PointsAndMoveFields) {
  EXPECT_EQ(make_point(0, 0), 0u);
  EXPECT_EQ(make_point(19, 19), 627u);
  EXPECT_EQ(point_x(627), 19);
  EXPECT_EQ(point_y(627), 19);
  // Each field gets a nonzero value, so a wrong shift or mask shows up in a neighbouring field.
  const Move candidate = 627 | (2u << 10) | (3u << 12) | (0x421u << 14) | (2u << 25) | (7u << 27) | kFiveMark;
  EXPECT_EQ(move_square(candidate), 627u);
  EXPECT_EQ(move_color(candidate), kColor2);
  EXPECT_EQ(move_direction(candidate), 3);
  EXPECT_EQ(move_relation_mask(candidate), 0x421u);
  EXPECT_EQ(move_level(candidate), 2);
  EXPECT_EQ(move_threat_class(candidate), 7);
  EXPECT_EQ(move_of(0, kColor1), 0x400u);  // a real move; 0 is the empty move
  EXPECT_EQ(with_color(candidate, kColor1) & 0xfff, 627u | 0x400u);
}

TEST(Types, WinCheckValues) {
  EXPECT_EQ(value_from_win_check(1), kValueFive);
  // The size is 32001 minus the win check, so quicker wins score higher: 2 gives 31999.
  EXPECT_EQ(value_from_win_check(2), 31999);
  EXPECT_EQ(value_from_win_check(-1), -32000);
  EXPECT_EQ(value_from_win_check(-3), -31998);
  EXPECT_EQ(value_from_win_check(0), 0);
}

TEST(Types, ZobristKeysAreDistinctAndMixed) {
  std::set<Key> keys(zobrist.begin(), zobrist.end());
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kZobristCount));
  int bits = 0;
  for (Key k : zobrist) bits += std::popcount(k);
  EXPECT_NEAR(bits / double(kZobristCount), 32.0, 1.0);
  // Colour 1 sets bit 10, hence the offset of 1024.
  EXPECT_EQ(zobrist_of(move_of(5, kColor1)), zobrist[5 + 1024]);
  EXPECT_EQ(zobrist_of(move_of(5, kColor2)), zobrist[5]);
}

}  // namespace
}  // namespace korvel
