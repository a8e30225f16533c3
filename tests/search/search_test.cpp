#include <gtest/gtest.h>

#include <initializer_list>

#include "board/board.h"
#include "search/fixed_search.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "search/thread.h"
#include "support/engine_environment.h"
#include "tt/transposition_table.h"

namespace korvel {
namespace {

struct Stone {
  int y, x;
  Color color;
};

std::unique_ptr<Board> position(int size, std::initializer_list<Stone> stones, Color to_move) {
  auto board = Board::create(size, size);
  for (const Stone& s : stones) board->make_move(move_of(make_point(s.x, s.y), s.color));
  board->set_side_to_move(to_move == kColor1 ? 1 : 0);
  return board;
}

FixedSearchResult fresh_search(const Board& board, int depth) {
  transposition_table().clear();
  return search_fixed_depth(board, depth);
}

TEST(Search, ProvenResultsCarryTheirDistance) {
  struct Case {
    const char* name;
    std::vector<Stone> stones;
    Value expected;
    std::vector<Point> best;  // any of these
  };
  const Case cases[] = {
      // Scores count plies from the side to move's point of view: a win in r plies is 32001 - r.
      // Open three with both sides free: the open four, then five after any reply (r = 4).
      {"open four", {{7, 5, 1}, {7, 6, 1}, {7, 7, 1}, {0, 0, 2}, {0, 14, 2}, {14, 0, 2}}, 32001 - 4,
       {make_point(4, 7), make_point(8, 7)}},
      // A four to complete: five at once.
      {"five", {{7, 4, 1}, {7, 5, 1}, {7, 6, 1}, {7, 7, 1}, {7, 3, 2}, {0, 0, 2}, {14, 14, 2}}, 32001 - 2,
       {make_point(8, 7)}},
      // The opponent has an open four: whatever we do, it makes five next (lost in 3).
      {"lost", {{7, 4, 2}, {7, 5, 2}, {7, 6, 2}, {7, 7, 2}, {0, 0, 1}, {0, 14, 1}, {14, 0, 1}}, -32001 + 3, {}},
  };
  for (const auto& c : cases) {
    auto board = Board::create(15, 15);
    for (const Stone& s : c.stones) board->make_move(move_of(make_point(s.x, s.y), s.color));
    board->set_side_to_move(1);
    FixedSearchResult r = fresh_search(*board, 6);
    EXPECT_EQ(r.score, c.expected) << c.name;
    if (!c.best.empty()) {
      EXPECT_NE(std::find(c.best.begin(), c.best.end(), move_square(r.best_move)), c.best.end()) << c.name;
    }
  }
}

TEST(Search, FourThreeIsFoundAsAWin) {
  // X: a closed three on row 7 and a two on column 8 meet at (y 7, x 8): a four and an open
  // three at once. Four-three, forced block, open four, any reply, five: won in 6.
  auto board = position(15, {{7, 5, 1}, {7, 6, 1}, {7, 7, 1}, {5, 8, 1}, {6, 8, 1}, {7, 4, 2}, {0, 0, 2},
                             {0, 14, 2}, {14, 0, 2}, {14, 14, 2}},
                        kColor1);
  FixedSearchResult r = fresh_search(*board, 8);
  EXPECT_EQ(r.score, 32001 - 6);
  EXPECT_EQ(move_square(r.best_move), make_point(8, 7));
}

TEST(Search, SameSearchTwiceVisitsTheSameNodesAndLeavesTheBoardAsItWas) {
  auto board = position(15, {{7, 7, 1}, {7, 8, 2}, {8, 8, 1}, {6, 6, 2}, {8, 7, 1}, {8, 6, 2}}, kColor1);
  const Key key = board->key();
  FixedSearchResult first = fresh_search(*board, 9);
  FixedSearchResult second = fresh_search(*board, 9);
  EXPECT_EQ(first.nodes, second.nodes);
  EXPECT_EQ(first.best_move, second.best_move);
  EXPECT_EQ(first.score, second.score);
  EXPECT_GT(first.nodes, 1000u);
  const Board& searched = *thread_pool().main()->board;
  EXPECT_EQ(searched.ply(), board->ply());
  EXPECT_EQ(searched.state_index(), board->ply());  // every make and null move was undone
  EXPECT_EQ(searched.key(), key);
}

TEST(Search, ValuesThroughTheTableStayTrueAtAnyPly) {
  const Value win_in_5 = 32002 - 3 - 5;
  EXPECT_EQ(value_from_tt(value_to_tt(win_in_5, 3), 3), win_in_5);
  EXPECT_EQ(value_to_tt(win_in_5, 3), win_in_5 + 3);
  EXPECT_EQ(value_from_tt(value_to_tt(-31990, 7), 7), -31990);
  EXPECT_EQ(value_to_tt(123, 9), 123);
  EXPECT_EQ(value_from_tt(VALUE_NONE, 9), VALUE_NONE);
  EXPECT_EQ(proven_value(2, 1), 31999);
  EXPECT_EQ(proven_value(-1, 1), -32000);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(RootMoves, MirrorImagesAreSearchedOnce) {
  // One stone in the centre: the 32 squares around it fall into 7 classes under the symmetries.
  auto board = Board::create(15, 15);
  board->make_move(move_of(make_point(7, 7), kColor1));
  const auto moves = build_root_moves(*board, SearchLimits{}, SearchSettings{});
  EXPECT_EQ(moves.size(), 7u);

  // Blocked squares and a restriction to given moves.
  SearchLimits limits;
  limits.search_moves = {move_of(make_point(8, 7), kColor2), move_of(make_point(9, 9), kColor2)};
  limits.blocked = {make_point(9, 9)};
  const auto restricted = build_root_moves(*board, limits, SearchSettings{});
  ASSERT_EQ(restricted.size(), 1u);
  EXPECT_EQ(move_square(restricted[0].pv[0]), make_point(8, 7));
}

TEST(RootMoves, AFiveOnTheBoardLeavesNothingToSearch) {
  auto board = Board::create(15, 15);
  for (int x = 3; x <= 7; ++x) {
    board->make_move(move_of(make_point(x, 7), kColor2));
    board->make_move(move_of(make_point(x, 0), kColor1));
  }
  EXPECT_TRUE(build_root_moves(*board, SearchLimits{}, SearchSettings{}).empty());
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

std::unique_ptr<Board> played(int size, std::initializer_list<std::pair<int, int>> moves) {
  auto board = Board::create(size, size);
  for (const auto& [y, x] : moves) board->make_move(move_of(make_point(x, y), board->color_to_move()));
  return board;
}

// A root move proven to win leaves only the moves as good as it: here the one winning move.
TEST(RootMoves, AProvenWinRemovesTheOtherMoves) {
  auto board = played(7, {{3, 3}, {4, 4}, {3, 4}, {1, 2}, {4, 5}, {1, 3}, {2, 4}, {5, 3}, {1, 5},
                          {4, 3}, {2, 3}, {0, 2}, {0, 1}, {2, 5}, {2, 1}, {3, 5}, {3, 2}, {4, 2}});
  ASSERT_EQ(board->win_check(), 0);
  ASSERT_GT(generate_root_candidates(*board).size(), 1u);
  const auto moves = build_root_moves(*board, SearchLimits{}, SearchSettings{});
  ASSERT_EQ(moves.size(), 1u);
  board->make_move(moves[0].pv[0]);
  EXPECT_LT(board->win_check(), 0);  // the opponent is lost after it
}

// When every root move loses, none is dropped: the search picks the longest resistance.
TEST(RootMoves, AllLosingMovesAreKept) {
  auto board = played(9, {{4, 4}, {3, 5}, {5, 4}, {2, 3}, {3, 3}, {5, 2}, {5, 0}, {4, 1}, {6, 4}, {1, 7},
                          {4, 2}, {4, 3}, {5, 6}, {7, 2}, {4, 7}, {1, 5}, {3, 2}, {3, 0}, {6, 6}});
  ASSERT_EQ(board->win_check(), 0);
  const auto candidates = generate_root_candidates(*board);
  for (Move m : candidates) {
    board->make_move(m);
    ASSERT_GT(board->win_check(), 0);  // the opponent wins after each
    board->undo_move(m);
  }
  EXPECT_EQ(build_root_moves(*board, SearchLimits{}, SearchSettings{}).size(), candidates.size());
}

}  // namespace
}  // namespace korvel
