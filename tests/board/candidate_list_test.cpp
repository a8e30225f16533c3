#include "board/candidate_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/board.h"
#include "board_test_util.h"

namespace korvel {
namespace {

TEST(CandidateList, RemoveMovesLastIntoHoleAndIgnoresMissing) {
  CandidateList list{};
  const Move a = 0x400 | 5, b = 0x400 | 6 | (1u << 12), c = 0x400 | 7;
  list.append(a | (3u << 25));
  list.append(b);
  list.append(c);
  list.remove(a);  // matched on square, colour and direction only
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(list.entries[0], c);
  list.remove(0x400 | 6);  // same square, other direction: absent
  EXPECT_EQ(list.count, 2u);
  list.remove(b);
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(list.entries[0], c);
}

// The largest number of empty cells of one line of n cells that carry a code above 4 for one
// colour, over every filling (own, opponent, empty), by dynamic programming over the last eight
// cells: the window of cell i-4 is complete once cell i is known.
int line_maximum(int n) {
  constexpr int kStates = 1 << 16;
  std::vector<int> best(kStates, -1), next(kStates);
  best[kStates - 1] = 0;  // the walls before the line
  for (int i = 0; i < n + 4; ++i) {
    std::fill(next.begin(), next.end(), -1);
    for (int s = 0; s < kStates; ++s) {
      if (best[s] < 0) continue;
      for (std::uint32_t cell = 0; cell < (i < n ? 3u : 1u); ++cell) {
        const std::uint32_t window = static_cast<std::uint32_t>(s) | ((i < n ? cell : 3u) << 16);
        const int j = i - 4;
        const bool counts = j >= 0 && window_cell(window, 4) == kEmpty && pattern_table[window].code1 > kCandidateCodeFloor;
        const int ns = static_cast<int>(window >> 2);
        next[ns] = std::max(next[ns], best[s] + (counts ? 1 : 0));
      }
    }
    best.swap(next);
  }
  return *std::max_element(best.begin(), best.end());
}

TEST(CandidateList, CapacityCoversEveryLineOfTheLargestBoard) {
  int maximum[kMaxLineCells + 1] = {};
  for (int n = 1; n <= kMaxLineCells; ++n) maximum[n] = line_maximum(n);
  EXPECT_EQ(maximum[4], 0);
  EXPECT_EQ(maximum[20], 12);
  auto board = Board::create(20, 20);
  int bound = 0;
  for (int i = 0; i < board->line_count(); ++i) bound += maximum[board->line(i).length];
  EXPECT_EQ(bound, 876);
  EXPECT_LE(bound, kCandidateCapacity);
}

// Rows alternating stone and gap (X.X.X... shifted every other row pair) fill the lists densely;
// the lists stay exact.
TEST(CandidateList, DensePositionStaysWithinCapacity) {
  auto b = Board::create(20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = (y / 2) % 2; x < 20; x += 2) b->make_move(move_of(make_point(x, y), kColor1));
  const std::uint64_t dense = b->state().list1.count;
  EXPECT_GT(dense, 100u);
  EXPECT_LE(dense, static_cast<std::uint64_t>(kCandidateCapacity));
  testing_support::expect_consistent(*b);
}

}  // namespace
}  // namespace korvel
