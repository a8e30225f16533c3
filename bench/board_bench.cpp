#include <benchmark/benchmark.h>

#include "board_positions.h"

namespace korvel {
namespace {

using bench_support::area_moves;
using bench_support::game_position;

// One make and its undo, cycling over every empty square near the stones of a 36-stone 15x15
// middle game.
void BM_MakeUndoMiddleGame(benchmark::State& state) {
  auto b = game_position(15, 36, 2024);
  const std::vector<Move> moves = area_moves(*b);
  std::size_t i = 0;
  for (auto _ : state) {
    const Move m = moves[i];
    b->make_move(m);
    b->undo_move(m);
    i = i + 1 == moves.size() ? 0 : i + 1;
  }
  benchmark::DoNotOptimize(b->key());
}
BENCHMARK(BM_MakeUndoMiddleGame);

// Rebuilding a search thread's board from a 60-stone position.
void BM_CopyHistory60(benchmark::State& state) {
  auto src = game_position(15, 60, 77);
  auto dst = Board::create(15, 15);
  for (auto _ : state) {
    dst->copy_history_from(*src, nullptr);
    benchmark::DoNotOptimize(dst->key());
  }
}
BENCHMARK(BM_CopyHistory60);

}  // namespace
}  // namespace korvel
