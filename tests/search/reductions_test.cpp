/*
 * Pins the search's depth reductions and move-count limits to fixed figures. init_reductions()
 * fills one global table, indexed by kind, improving flag, depth and move count, and the lookup
 * functions read it, so a test must build the table for its own caution factor before looking
 * anything up. TearDown rebuilds it afterwards, which keeps one test's factor from leaking into
 * the next.
 */
#include "search/reductions.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

namespace korvel {
namespace {

constexpr unsigned kStartupCaution = 2;

// Restores the start-up tables for whatever runs next in this binary.
class ReductionsTest : public ::testing::Test {
 protected:
  void TearDown() override { init_reductions(kStartupCaution); }
};

TEST_F(ReductionsTest, DivisorPerCautionFactor) {
  // The divisor falls by 2.48 / 3 (about 0.8267) per step of caution. EXPECT_EQ compares doubles
  // exactly, so a rearranged formula that rounds differently in the last digit fails here.
  const double divisors[] = {3.973333333333333, 3.1466666666666665, 2.32, 1.4933333333333332, 0.6666666666666665};
  for (unsigned caution = 0; caution <= kMaxCautionFactor; ++caution)
    EXPECT_EQ(reduction_divisor(caution), divisors[caution]) << caution;
}

TEST_F(ReductionsTest, SampleValuesAtCautionTwo) {
  constexpr int kSampleCounts = 10;
  const int counts[kSampleCounts] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 63};
  struct Row {
    int depth;
    // Only the scout value of an improving node is listed; the loop derives the other three from
    // it. Depth 63 with count 63 gives 7, hence 8 when not improving and 7 - 2 = 5 for both PV
    // lookups.
    int improving_scout[kSampleCounts];
  };
  const Row rows[] = {
      {2, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},  {4, {0, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
      {8, {1, 1, 1, 2, 2, 2, 2, 3, 3, 4}},  {16, {1, 1, 2, 2, 2, 3, 3, 4, 4, 5}},
      {32, {1, 2, 2, 3, 3, 4, 4, 5, 5, 6}}, {63, {1, 2, 2, 3, 4, 4, 5, 6, 6, 7}},
  };
  init_reductions(2);
  for (const Row& row : rows) {
    for (int i = 0; i < kSampleCounts; ++i) {
      const int r = row.improving_scout[i];
      const int count = counts[i];
      EXPECT_EQ(scout_reduction(true, row.depth, count), r) << row.depth << "," << count;
      EXPECT_EQ(scout_reduction(false, row.depth, count), r + 1) << row.depth << "," << count;
      EXPECT_EQ(pv_reduction(true, row.depth, count), std::max(r - 2, 0)) << row.depth << "," << count;
      EXPECT_EQ(pv_reduction(false, row.depth, count), std::max(r - 2, 0)) << row.depth << "," << count;
    }
  }
}

TEST_F(ReductionsTest, DepthOneAndMoveCountOneAreReducedOnlyByTheScoutExtra) {
  for (unsigned caution = 0; caution <= kMaxCautionFactor; ++caution) {
    init_reductions(caution);
    // i serves as a depth and as a move count, so this bound covers both edges of the table only
    // while the two dimensions are equal.
    for (int i = 0; i < kReductionDepths; ++i) {
      // Row depth 0 and column move count 0 are never written.
      for (int kind = 0; kind < 2; ++kind)
        for (int improving = 0; improving < 2; ++improving)
          EXPECT_EQ(reductions[kind][improving][0][i] | reductions[kind][improving][i][0], 0);
      if (i == 0) continue;
      // Depth 1 across all move counts, and move count 1 across all depths.
      for (const auto& [depth, count] : {std::pair{1, i}, std::pair{i, 1}}) {
        EXPECT_EQ(scout_reduction(false, depth, count), 1) << caution << ":" << depth << "," << count;
        EXPECT_EQ(scout_reduction(true, depth, count), 0) << caution << ":" << depth << "," << count;
        EXPECT_EQ(pv_reduction(false, depth, count), 0) << caution << ":" << depth << "," << count;
        EXPECT_EQ(pv_reduction(true, depth, count), 0) << caution << ":" << depth << "," << count;
      }
    }
  }
}

TEST_F(ReductionsTest, HigherCautionNeverReducesLess) {
  init_reductions(4);
  EXPECT_EQ(scout_reduction(true, 63, 63), 26);
  for (unsigned caution = 0; caution < kMaxCautionFactor; ++caution) {
    init_reductions(caution);
    std::int32_t lower[2][2][kReductionDepths][kReductionMoveCounts];
    // init_reductions() overwrites the table in place, so the lower factor's cells must be copied
    // out before the next build.
    std::memcpy(lower, reductions, sizeof lower);
    init_reductions(caution + 1);
    const std::int32_t* less = &lower[0][0][0][0];
    const std::int32_t* more = &reductions[0][0][0][0];
    for (std::size_t i = 0; i < sizeof lower / sizeof lower[0][0][0][0]; ++i)
      ASSERT_LE(less[i], more[i]) << "caution " << caution << " cell " << i;
  }
}

TEST_F(ReductionsTest, RebuildLeavesNothingOfThePreviousFactor) {
  init_reductions(2);
  std::int32_t first[2][2][kReductionDepths][kReductionMoveCounts];
  std::memcpy(first, reductions, sizeof first);
  init_reductions(4);
  // Without this difference the last comparison would prove little: a rebuild that did nothing
  // would pass it too.
  EXPECT_NE(std::memcmp(first, reductions, sizeof first), 0);
  init_reductions(2);
  EXPECT_EQ(std::memcmp(first, reductions, sizeof first), 0);
}

TEST_F(ReductionsTest, LookupsClampDepthAndMoveCount) {
  init_reductions(3);
  // Depth 200 and count 500 both land on index 63. The move-count limits clamp on their own at
  // depth 15, so depth 16 gives 18 again.
  EXPECT_EQ(scout_reduction(false, 200, 500), reductions[SCOUT_REDUCTION][0][63][63]);
  EXPECT_EQ(pv_reduction(true, 64, 64), reductions[PV_REDUCTION][1][63][63]);
  EXPECT_EQ(move_count_limit_for(false, 16), 18);
  EXPECT_EQ(move_count_limit_for(true, 1000), 42);
}

TEST_F(ReductionsTest, MoveCountLimits) {
  const int limits[2][kMoveCountLimitDepths] = {
      {0, 1, 2, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 15, 16, 18},
      {1, 1, 3, 4, 6, 9, 11, 14, 17, 20, 23, 27, 30, 34, 38, 42},
  };
  // The limits at depth 15 are the same 18 and 42 that the clamping test reads at factor 3.
  init_reductions(0);
  for (int improving = 0; improving < 2; ++improving)
    for (int depth = 0; depth < kMoveCountLimitDepths; ++depth)
      EXPECT_EQ(move_count_limit_for(improving, depth), limits[improving][depth]) << improving << "," << depth;
}

}  // namespace
}  // namespace korvel
