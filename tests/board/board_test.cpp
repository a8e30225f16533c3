/*
 * Checks the board's geometry, keys, make and undo, pattern codes, search area, text loading and
 * colour swap, partly on small positions worked out by hand and partly through random games. In
 * the random games a snapshot taken before a move is compared with one taken after the move is
 * undone, and the state that builds up move by move is checked against values recomputed from the
 * stones. The generators have fixed seeds, so a failing game can be replayed exactly. Moves are
 * undone last in, first out, and a deferred move is pushed before it is applied.
 */
#include "board/board.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/zobrist.h"
#include "board_test_util.h"

namespace korvel {
namespace {

using testing_support::expect_consistent;
using testing_support::expect_same_as_rebuild;
using testing_support::play;
using testing_support::random_move;
using testing_support::Snapshot;
using testing_support::snapshot;

// Returns how many lines in [first, last) reach min_length. `total` is added to, not reset, and
// counts the lines of non-zero length whatever min_length is, so the caller must start it at zero.
int lines_of_length_at_least(const Board& b, int first, int last, int min_length, int* total = nullptr) {
  int n = 0;
  for (int i = first; i < last; ++i) {
    if (b.line(i).length >= min_length) ++n;
    if (total && b.line(i).length > 0) ++*total;
  }
  return n;
}

// Line indices run in fixed blocks whatever the board size: 0-23 rows, 24-47 columns, 48-94 and
// 95-141 the two diagonal directions. Slots the board does not use have length 0. A 20 by 5 board
// has 20 + 5 - 1 = 24 diagonals each way.
TEST(BoardGeometry, RectangularTwentyByFive) {
  auto b = Board::create(5, 20);  // height 5, width 20
  ASSERT_EQ(b->height(), 5);
  ASSERT_EQ(b->width(), 20);
  int rows = 0, columns = 0, anti = 0, diag = 0;
  for (int i = 0; i < 24; ++i) {
    if (b->line(i).length > 0) { ++rows; EXPECT_EQ(b->line(i).length, 20); }
    if (b->line(24 + i).length > 0) { ++columns; EXPECT_EQ(b->line(24 + i).length, 5); }
  }
  lines_of_length_at_least(*b, 48, 95, 1, &anti);
  lines_of_length_at_least(*b, 95, 142, 1, &diag);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(columns, 20);
  EXPECT_EQ(anti, 24);
  EXPECT_EQ(diag, 24);
  // Every square sits where its lines say, and the line walls sit right after the last cell.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 20; ++x) {
      const Point p = make_point(x, y);
      for (int d = 0; d < kDirectionCount; ++d) {
        const Line& line = b->line(b->square_lines(p).line[d]);
        EXPECT_EQ(line.point(b->square_lines(p).position[d]), p);
        EXPECT_EQ(line.direction(), d);
      }
    }
  const Line& row = b->line(0);
  // A cell takes two bits and a wall cell has both set. Bits 0-9 are five wall cells, bits 10-49
  // the 20 empty squares, and the next five wall cells start at bit 2 * 20 + 10 = 50.
  EXPECT_EQ(row.bits, 0x3ffull | (0x3ffull << (2 * 20 + 10)));
}

TEST(BoardGeometry, DiagonalStepsMatchPositions) {
  for (auto [h, w] : {std::pair{15, 15}, {20, 5}, {5, 20}, {7, 12}}) {
    auto b = Board::create(h, w);
    for (int i = 0; i < b->line_count(); ++i) {
      const Line& line = b->line(i);
      // Starting at 1 compares each cell with the one before it, so lines of length 0 or 1 pass
      // through without a check.
      for (int p = 1; p < line.length; ++p)
        ASSERT_EQ(line.point(p) - line.point(p - 1), static_cast<Point>(kDirectionStep[line.direction()]));
    }
  }
}

TEST(BoardKeys, StonesNullMovesAndRebuilds) {
  auto b = Board::create(15, 15);
  EXPECT_EQ(b->key(), 0u);
  const Point p = make_point(7, 7);
  b->make_move(move_of(p, kColor1));
  // The colour is part of the table index: a colour 1 stone uses p + 1024, a colour 2 stone the
  // bare square.
  EXPECT_EQ(b->key(), zobrist[p + 1024]);
  const Point q = make_point(8, 7);
  b->make_move(move_of(q, kColor2));
  EXPECT_EQ(b->key(), zobrist[p + 1024] ^ zobrist[q]);
  const Key before = b->key();
  b->make_null_move();
  EXPECT_EQ(b->key(), before ^ kSideKey);
  EXPECT_EQ(b->side_to_move(), 0);
  b->undo_null_move();
  EXPECT_EQ(b->key(), before);
  EXPECT_EQ(b->side_to_move(), 1);

  b->make_move(move_of(make_point(3, 3), kColor1));  // colour 2 to move now
  auto copy = Board::create(15, 15);
  const std::int32_t offset = 5;
  // link() must return the very address passed in, so `offset` has to outlive the use of the link.
  copy->copy_history_from(*b, &offset);
  EXPECT_EQ(copy->key(), b->key() ^ kSideKey);
  EXPECT_EQ(copy->side_to_move(), 0);
  EXPECT_EQ(copy->state().eval, 0);
  EXPECT_EQ(copy->link(), &offset);
  b->make_move(move_of(make_point(4, 4), kColor2));
  b->first_color_ply = 3;  // the ply at which the engine learned its colour
  copy->copy_history_from(*b, nullptr);
  EXPECT_EQ(copy->key(), b->key());
  EXPECT_EQ(copy->first_color_ply, 3u);
  // A different size is taken over from the source.
  auto small = Board::create(6, 9);
  small->copy_history_from(*b, nullptr);
  EXPECT_EQ(small->width(), 15);
  EXPECT_EQ(small->key(), b->key());
  EXPECT_EQ(small->first_color_ply, 3u);
}

// The heart of the board: every make is undone exactly, on every board size, through random
// games mixing plain moves, null moves and deferred moves; along the way the incremental state
// always equals a recomputation from the stones.
TEST(BoardMakeUndo, RandomGamesRestoreEverything) {
  std::vector<std::pair<int, int>> sizes;
  for (int n = 5; n <= 20; ++n) sizes.push_back({n, n});
  for (auto s : {std::pair{5, 20}, {20, 5}, {6, 13}, {13, 6}, {20, 19}, {9, 17}}) sizes.push_back(s);
  std::mt19937 rng(7);
  for (auto [h, w] : sizes) {
    SCOPED_TRACE(std::to_string(h) + "x" + std::to_string(w));
    auto b = Board::create(h, w);
    for (int game = 0; game < 5; ++game) {
      // One board serves all five games, so anything reset() left behind from the last game would
      // show up in the comparison with a fresh board below.
      b->reset();
      const int stones = static_cast<int>(rng() % (h * w + 1));
      for (int i = 0; i < stones && !b->full(); ++i) {
        const Move m = random_move(*b, rng);
        const Snapshot before = snapshot(*b);
        // Each case does and undoes something, so the position must equal `before` whichever is
        // drawn. Case 1 undoes a move that was pushed but never applied. The game itself advances
        // only through the make_move after the comparison.
        switch (rng() % 4) {
          case 0:
            b->make_null_move();
            b->undo_null_move();
            break;
          case 1:
            b->push_deferred_move(m);
            b->undo_move(m);
            break;
          case 2:
            b->push_deferred_move(m);
            b->apply_deferred_move();
            b->undo_move(m);
            break;
          default:
            b->make_move(m);
            b->undo_move(m);
        }
        ASSERT_EQ(snapshot(*b), before) << "move " << i;
        b->make_move(m);
        expect_same_as_rebuild(*b);
        if (i % 7 == 0 || b->full()) expect_consistent(*b);
        // A failed ASSERT inside a helper returns from that helper only; without this check the
        // game would go on with a broken board.
        if (::testing::Test::HasFatalFailure()) return;
      }
      expect_consistent(*b);
      // Unwinding the whole game comes back to the empty board.
      auto empty = Board::create(h, w);
      while (b->ply() > 0) b->undo_move(b->history().back());
      Snapshot a = snapshot(*b), e = snapshot(*empty);
      a.entries.clear();  // cells no stone touched since the reset may differ in stale values
      e.entries.clear();
      EXPECT_EQ(a, e);
    }
  }
}

TEST(BoardMakeUndo, DeferredMoveAppliedEqualsMake) {
  auto a = Board::create(15, 15);
  auto b = Board::create(15, 15);
  std::mt19937 rng(11);
  for (int i = 0; i < 60; ++i) {
    const Move m = random_move(*a, rng);
    a->make_move(m);
    b->push_deferred_move(m);
    // Pushing already updates the key, while the stone appears only when the move is applied.
    EXPECT_EQ(b->key(), a->key());
    EXPECT_EQ(b->stone(move_square(m)), 0u);
    b->apply_deferred_move();
    b->apply_deferred_move();  // a second apply does nothing
    ASSERT_EQ(snapshot(*b), snapshot(*a));
  }
  // Each move counts as one node, and the repeated apply adds none.
  EXPECT_EQ(a->nodes(), 60u);
  EXPECT_EQ(b->nodes(), 60u);
}

TEST(BoardMakeUndo, StateStackHoldsFullBoardPlusSearchPlies) {
  auto b = Board::create(20, 20);
  std::mt19937 rng(3);
  while (!b->full()) b->make_move(random_move(*b, rng));
  for (int i = 0; i < kMaxSearchPly; ++i) b->make_null_move();
  EXPECT_LT(b->state_index(), kStateCount);
  for (int i = 0; i < kMaxSearchPly; ++i) b->undo_null_move();
  // The 20 * 20 = 400 stones take one state each; the null moves' states have been given back.
  EXPECT_EQ(b->state_index(), 400);
  expect_consistent(*b);
}

TEST(BoardPatterns, FivesAndOverlines) {
  auto b = Board::create(15, 15);
  // Colour 1 on row 7, x = 3,4,5 and 7,8; colour 2 far away.
  play(*b, {{3, 7}, {0, 0}, {4, 7}, {0, 2}, {5, 7}, {0, 4}, {7, 7}, {14, 14}, {8, 7}, {14, 0}});
  const Point gap = make_point(6, 7);
  EXPECT_EQ(b->entry(gap, kHorizontal).code1, MAKES_FIVE);  // XXX.XX: the six counts
  b->make_move(move_of(gap, kColor1));
  EXPECT_EQ(b->entry(gap, kHorizontal).code1, FIVE);
  EXPECT_EQ(b->entry(gap, kVertical).code1, OCCUPIED);
  EXPECT_EQ(b->class1(gap), CLASS_FIVE);
  // The six stones from x = 3 to 8 count as one five, because only the stone that completed it
  // carries the class.
  EXPECT_EQ(b->state().class_count1[CLASS_FIVE], 1);
  expect_consistent(*b);
}

TEST(BoardPatterns, SmallestBoardMakesFiveAlongARow) {
  auto b = Board::create(5, 5);
  play(*b, {{0, 2}, {0, 0}, {1, 2}, {0, 4}, {2, 2}, {4, 0}, {3, 2}, {4, 4}});
  EXPECT_EQ(b->entry(make_point(4, 2), kHorizontal).code1, MAKES_FIVE);
  EXPECT_EQ(b->class1(make_point(4, 2)), CLASS_MAKES_FIVE);
}

TEST(BoardPatterns, LoneStoneRefreshesNoNeighbour) {
  auto b = Board::create(15, 15);
  b->make_move(move_of(make_point(7, 7), kColor1));
  for (int d = 0; d < kDirectionCount; ++d) EXPECT_EQ(b->state().update_mask[d], 0);
  EXPECT_EQ(b->state().changed_count, 1u);
}

TEST(BoardArea, StampAndBoundingBox) {
  auto b = Board::create(15, 15);
  b->make_move(move_of(make_point(5, 5), kColor1));
  const char* expected[7] = {"#..#..#", ".#####.", ".#####.", "###.###", ".#####.", ".#####.", "#..#..#"};
  int in_area = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      // The range tests come first so that the picture is indexed only from 0 to 6. The stone's
      // own square is a dot: 24 neighbours within two steps plus 8 squares three away make 32.
      const bool want = std::abs(x - 5) <= 3 && std::abs(y - 5) <= 3 && expected[y - 2][x - 2] == '#';
      EXPECT_EQ(b->in_area(make_point(x, y)), want) << x << "," << y;
      in_area += want;
    }
  EXPECT_EQ(in_area, 32);
  // A stone in the corner: the box from the corner to the centre (7, 7) joins the area.
  b->make_move(move_of(make_point(0, 14), kColor2));
  b->add_bounding_box_area();
  // The box spans both stones and the centre: y starts at 5 because of the stone at (5, 5), x
  // reaches 7 because of the centre.
  for (int y = 5; y <= 14; ++y)
    for (int x = 0; x <= 7; ++x) EXPECT_TRUE(b->in_area(make_point(x, y))) << x << "," << y;
  EXPECT_FALSE(b->in_area(make_point(14, 0)));
  EXPECT_EQ(b->ply(), 2);
}

TEST(BoardText, LoadsPicturesAndRejectsOddLengths) {
  auto b = Board::create(15, 15);
  EXPECT_TRUE(b->load_text(std::string(51, ' '), kColorBits1).empty());
  EXPECT_EQ(b->width(), 0);
  EXPECT_EQ(b->height(), 0);
  EXPECT_EQ(b->ply(), 0);

  std::string text(50, ' ');
  // Two characters per cell, the mark in the second, stored column by column: y = 2, x = 2 lands
  // at 2 * 12 + 1 = 25.
  auto put = [&](int y, int x, char c) { text[2 * (y + 5 * x) + 1] = c; };
  put(0, 1, 'X');
  put(2, 2, 'O');
  put(4, 3, '!');
  put(1, 4, '?');
  const std::vector<Move> marked = b->load_text(text, kColorBits2);
  EXPECT_EQ(b->width(), 5);
  EXPECT_EQ(b->stone(make_point(1, 0)), kColorBits1);
  EXPECT_EQ(b->stone(make_point(2, 2)), kColorBits2);
  EXPECT_EQ(b->history()[0], move_of(make_point(1, 0), kColor1));
  ASSERT_EQ(marked.size(), 2u);
  // Marked moves come back row by row, not in text order: '?' at index 43 (y = 1) precedes '!' at
  // index 39 (y = 4). '?' stands for colour 2 and '!' for colour 1.
  EXPECT_EQ(marked[0], move_of(make_point(4, 1), kColor2));
  EXPECT_EQ(marked[1], move_of(make_point(3, 4), kColor1));
  EXPECT_EQ(b->first_color, kColorBits2);
  EXPECT_EQ(b->side_to_move(), 1);
  EXPECT_EQ(b->state().eval, 0);
}

TEST(BoardSwap, ReplaySavedExchangesColours) {
  auto b = Board::create(15, 15);
  play(*b, {{7, 7}, {8, 8}, {6, 7}});
  b->save_stones();
  b->replay_saved(true);
  EXPECT_EQ(b->stone(make_point(7, 7)), kColorBits2);
  EXPECT_EQ(b->stone(make_point(8, 8)), kColorBits1);
  EXPECT_EQ(b->side_to_move(), 1);  // colour 2 was to move; flipped
  EXPECT_EQ(b->ply(), 3);
  expect_consistent(*b);
  // The saved stones survive the first replay with their original colours, so replaying without
  // the swap restores them.
  b->replay_saved(false);
  EXPECT_EQ(b->stone(make_point(7, 7)), kColorBits1);
}

}  // namespace
}  // namespace korvel
