#include <benchmark/benchmark.h>

#include "board/movegen.h"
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

namespace korvel {
namespace {

// Three typical positions: an opening, a 15x15 middle game, a crowded 20x20 game.
std::unique_ptr<Board> typical_position(int index) {
  switch (index) {
    case 0: return bench_support::game_position(15, 10, 31);
    case 1: return bench_support::game_position(15, 36, 2024);
    default: return bench_support::game_position(20, 60, 77);
  }
}

void BM_Evaluate(benchmark::State& state) {
  auto b = typical_position(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(b->evaluate());
}
BENCHMARK(BM_Evaluate)->DenseRange(0, 2);

void BM_WinCheck(benchmark::State& state) {
  auto b = typical_position(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(b->win_check());
}
BENCHMARK(BM_WinCheck)->DenseRange(0, 2);

template <ScoredMove* (*Generate)(const Board&, ScoredMove*)>
void BM_Generate(benchmark::State& state) {
  auto b = typical_position(static_cast<int>(state.range(0)));
  static ScoredMove buffer[kMaxThreatMoves];
  std::size_t emitted = 0;
  for (auto _ : state) {
    ScoredMove* end = Generate(*b, buffer);
    emitted = static_cast<std::size_t>(end - buffer);
    benchmark::DoNotOptimize(buffer[0]);
  }
  state.counters["moves"] = static_cast<double>(emitted);
}
BENCHMARK(BM_Generate<generate_area_moves>)->Name("BM_GenerateAreaMoves")->DenseRange(0, 2);
BENCHMARK(BM_Generate<generate_attacks>)->Name("BM_GenerateAttacks")->DenseRange(0, 2);
BENCHMARK(BM_Generate<generate_threat_moves>)->Name("BM_GenerateThreatMoves")->DenseRange(0, 2);

}  // namespace
}  // namespace korvel
