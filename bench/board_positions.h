#pragma once

#include <memory>
#include <random>
#include <vector>

#include "board/board.h"
#include "board/class_table.h"
#include "board/pattern_table.h"

namespace korvel::bench_support {

inline void build_tables_once() {
  static const bool built = [] {
    build_pattern_tables();
    build_class_table();
    return true;
  }();
  (void)built;
}

// A reproducible game-like position: stones dropped near the existing ones, alternating colours,
// avoiding squares where the mover would make five so the game stays undecided.
inline std::unique_ptr<Board> game_position(int size, int stones, unsigned seed) {
  build_tables_once();
  auto b = Board::create(size, size);
  std::mt19937 rng(seed);
  b->make_move(move_of(make_point(size / 2, size / 2), kColor1));
  while (b->ply() < stones) {
    const Point p = make_point(static_cast<int>(rng() % size), static_cast<int>(rng() % size));
    if (b->stone(p) != 0 || !b->in_area(p)) continue;
    const bool fives = b->color_to_move() == kColor1 ? b->class1(p) >= CLASS_MAKES_FIVE : b->class2(p) >= CLASS_MAKES_FIVE;
    if (fives) continue;
    b->make_move(move_of(p, b->color_to_move()));
  }
  return b;
}

// The empty squares of the candidate area, as moves of the side to move.
inline std::vector<Move> area_moves(const Board& b) {
  std::vector<Move> moves;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const Point p = make_point(x, y);
      if (b.stone(p) == 0 && b.in_area(p)) moves.push_back(move_of(p, b.color_to_move()));
    }
  return moves;
}

}  // namespace korvel::bench_support
