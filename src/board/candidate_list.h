#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "board/types.h"

namespace korvel {

// Capacity of one colour's candidate list. A list holds exactly the (empty square, direction)
// pairs whose pattern code for that colour is above 4, so its length is bounded by summing, over
// every line of the board, the largest number of empty cells of one line that can carry such a
// code at once. That per-line maximum M(n), found by an exhaustive search over all fillings of a
// line of n cells (own, opponent, empty; walls beyond), is 0 for n < 5 and
//   n    5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20
//   M(n) 2  3  4  4  4  4  5  6  7  8  8  8  9 10 11 12
// (the densest line alternates stone and gap: every gap completes a four). A 20 x 20 board has
// 20 rows and 20 columns of 20 cells and per diagonal direction one line of 20 and two of each
// length 1..19: 40 * 12 + 2 * (12 + 2 * 93) = 876. Smaller and rectangular boards have fewer and
// shorter lines. The test suite repeats the search and checks this bound.
inline constexpr int kCandidateCapacity = 880;

// Candidate entries of one colour (Move layout with every field). Unsorted: removal moves the
// last entry into the hole.
struct CandidateList {
  std::uint64_t count;
  Move entries[kCandidateCapacity];

  // Index of the first entry whose square, colour and direction equal `stem`, or count when none
  // does. Compared a vector of entries at a time: which entry matches is unpredictable, so a scan
  // with a branch per entry spends most of its time on mispredictions. The capacity is a whole
  // number of vectors, so the last vector may read entries past count; those lanes are masked.
  std::uint64_t find(Move stem) const {
#if defined(__AVX2__)
    const __m256i wanted = _mm256_set1_epi32(static_cast<int>(stem));
    const __m256i stem_mask = _mm256_set1_epi32(static_cast<int>(kCandidateStemMask));
    for (std::uint64_t i = 0; i < count; i += kLanes) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i));
      const __m256i equal = _mm256_cmpeq_epi32(_mm256_and_si256(v, stem_mask), wanted);
      if (const unsigned hits = lanes_below(_mm256_movemask_ps(_mm256_castsi256_ps(equal)), count - i))
        return i + static_cast<std::uint64_t>(std::countr_zero(hits));
    }
#elif defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(stem));
    const __m128i stem_mask = _mm_set1_epi32(static_cast<int>(kCandidateStemMask));
    for (std::uint64_t i = 0; i < count; i += kLanes) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i));
      const __m128i equal = _mm_cmpeq_epi32(_mm_and_si128(v, stem_mask), wanted);
      if (const unsigned hits = lanes_below(_mm_movemask_ps(_mm_castsi128_ps(equal)), count - i))
        return i + static_cast<std::uint64_t>(std::countr_zero(hits));
    }
#else
    for (std::uint64_t i = 0; i < count; ++i)
      if ((entries[i] & kCandidateStemMask) == stem) return i;
#endif
    return count;
  }

  // Removes the first entry whose square, colour and direction equal `stem`; no-op when absent.
  void remove(Move stem) {
    const std::uint64_t i = find(stem);
    if (i < count) entries[i] = entries[--count];
  }
  void append(Move entry) { entries[count++] = entry; }
  const Move* begin() const { return entries; }
  const Move* end() const { return entries + count; }

 private:
#if defined(__AVX2__)
  static constexpr std::uint64_t kLanes = 8;
#else
  static constexpr std::uint64_t kLanes = 4;
#endif
  static_assert(kCandidateCapacity % kLanes == 0);
  // The hit bits of the lanes that hold entries (`left` of them remain from this vector on).
  static unsigned lanes_below(int hits, std::uint64_t left) {
    return left >= kLanes ? static_cast<unsigned>(hits) : static_cast<unsigned>(hits) & ((1u << left) - 1);
  }
};

}  // namespace korvel
