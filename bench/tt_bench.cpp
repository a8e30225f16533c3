// Probe and store costs on a 64 MiB table, far larger than the caches, so that most accesses
// miss as they do in a long search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tt/transposition_table.h"

namespace korvel {
namespace {

constexpr std::uint64_t kBudgetFor64MiB = std::uint64_t{128} << 20;  // the table takes half
constexpr std::size_t kKeyCount = std::size_t{1} << 20;                 // a power of two
constexpr std::size_t kPrefetchDistance = 8;

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// A 64 MiB table in which every other key of the returned list has been stored.
const std::vector<std::uint64_t>& prepared_keys() {
  static const std::vector<std::uint64_t> keys = [] {
    std::vector<std::uint64_t> list(kKeyCount);
    std::uint64_t state = 1;
    for (std::uint64_t& key : list) key = splitmix64(state);
    TranspositionTable& table = transposition_table();
    table.resize(kBudgetFor64MiB);
    table.clear();
    for (std::size_t i = 0; i < list.size(); i += 2) {
      bool found = false;
      table.probe(list[i], found)->save(list[i], 10, 20, BOUND_LOWER, 12, 0x401);
    }
    return list;
  }();
  return keys;
}

// With kPrefetch the cluster of the key kPrefetchDistance probes ahead is fetched first, as the
// search fetches the child's cluster before making the move.
template <bool kPrefetch>
void BM_TTProbe(benchmark::State& state) {
  const std::vector<std::uint64_t>& keys = prepared_keys();
  const TranspositionTable& table = transposition_table();
  std::size_t i = 0;
  for (auto _ : state) {
    if (kPrefetch) table.prefetch(keys[(i + kPrefetchDistance) & (kKeyCount - 1)]);
    bool found = false;
    benchmark::DoNotOptimize(table.probe(keys[i++ & (kKeyCount - 1)], found));
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK_TEMPLATE(BM_TTProbe, false);
BENCHMARK_TEMPLATE(BM_TTProbe, true);

void BM_TTProbeAndStore(benchmark::State& state) {
  const std::vector<std::uint64_t>& keys = prepared_keys();
  const TranspositionTable& table = transposition_table();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t key = keys[i++ & (kKeyCount - 1)];
    bool found = false;
    TTEntry* entry = table.probe(key, found);
    entry->save(key, 30, 40, found ? BOUND_EXACT : BOUND_UPPER, 14, 0x823);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TTProbeAndStore);

}  // namespace
}  // namespace korvel
