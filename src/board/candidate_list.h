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

// Entries compared at once by CandidateList::find.
#if defined(__AVX2__)
inline constexpr std::uint64_t kCandidateSearchLanes = 8;
#else
inline constexpr std::uint64_t kCandidateSearchLanes = 4;
#endif
static_assert(kCandidateCapacity % 8 == 0, "the vector search reads whole registers up to the capacity");

// Candidate entries of one colour (Move layout with every field). Unsorted: removal moves the
// last entry into the hole.
struct CandidateList {
  std::uint64_t count;
  Move entries[kCandidateCapacity];

  // Index of the first entry whose low 14 bits equal `stem`, or `count` when there is none. The
  // lists hold dozens of entries in a middle game and every stone searches them several times,
  // so the search compares a vector register of entries at a time (reading up to the capacity,
  // a multiple of the vector width, and ignoring the lanes past `count`).
  std::uint64_t find(Move stem) const {
#if defined(__AVX2__)
    const __m256i want = _mm256_set1_epi32(static_cast<int>(stem));
    const __m256i low_bits = _mm256_set1_epi32(static_cast<int>(kCandidateStemMask));
    for (std::uint64_t i = 0; i < count; i += kCandidateSearchLanes) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i));
      unsigned hits = static_cast<unsigned>(
          _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(v, low_bits), want))));
      if (count - i < kCandidateSearchLanes) hits &= (1u << (count - i)) - 1;
      if (hits != 0) return i + static_cast<std::uint64_t>(std::countr_zero(hits));
    }
    return count;
#elif defined(__SSE2__)
    const __m128i want = _mm_set1_epi32(static_cast<int>(stem));
    const __m128i low_bits = _mm_set1_epi32(static_cast<int>(kCandidateStemMask));
    for (std::uint64_t i = 0; i < count; i += kCandidateSearchLanes) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i));
      unsigned hits = static_cast<unsigned>(
          _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, low_bits), want))));
      if (count - i < kCandidateSearchLanes) hits &= (1u << (count - i)) - 1;
      if (hits != 0) return i + static_cast<std::uint64_t>(std::countr_zero(hits));
    }
    return count;
#else
    std::uint64_t i = 0;
    while (i < count && (entries[i] & kCandidateStemMask) != stem) ++i;
    return i;
#endif
  }

  // Removes the first entry whose square, colour and direction equal `stem`; no-op when absent.
  void remove(Move stem) {
    const std::uint64_t i = find(stem);
    if (i < count) entries[i] = entries[--count];
  }
  void append(Move entry) { entries[count++] = entry; }
  const Move* begin() const { return entries; }
  const Move* end() const { return entries + count; }
};

}  // namespace korvel
