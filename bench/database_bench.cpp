// Cost of building a canonical database record, which the search pays for every root move at
// the start of a search and for every record it merges afterwards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "database/db_record.h"

namespace korvel {
namespace {

constexpr int kSeed = 12345;

std::vector<Move> random_game(int size, int stones) {
  std::vector<Move> squares;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) squares.push_back(make_point(x, y));
  }
  std::mt19937 rng(kSeed);
  std::shuffle(squares.begin(), squares.end(), rng);
  squares.resize(static_cast<std::size_t>(stones));
  return squares;
}

// Arguments: board size, stones on the board.
void BM_MakeDbRecord(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<Move> moves = random_game(size, static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(make_db_record(moves, size, size));
}
BENCHMARK(BM_MakeDbRecord)->Args({15, 10})->Args({15, 40})->Args({20, 200})->Args({20, 400});

}  // namespace
}  // namespace korvel
