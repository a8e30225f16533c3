#pragma once

// Move generation for the side to move. The generators do not sort and may emit a square more
// than once (once per direction entry, again from a relation mask); the picker hands each square
// out once. Each writes from `out` on and returns the end.
//
// Largest outputs, with L = kCandidateCapacity (880) entries per list and at most 400 squares:
//   generate_area_moves    <= 400: each empty square at most once.
//   generate_attacks       <= L: a subset of the side to move's entries, each once.
//   generate_threat_moves  <= kMaxThreatMoves = 5 L + 33 * 400 = 17600. List entries carry codes
//     7..12, whose relation masks hold at most 5 cells (one completion per five-segment for an
//     open four, 3 for threes, 1 for other fours), so an entry with its mask is at most 6 items,
//     at most 4 for the threes and fours that make up classes 6 and 7. The largest stage answers
//     the opponent's four-threes: their class-7 entries with masks (<= 4 L), our entries (<= L),
//     the empty area squares (<= 400), and from the one completion square of each four-three
//     (one per class-7 square, <= 400) a walk of four squares each way along four directions
//     (<= 32 each). Every other stage stays below 7 L.
// Real positions produce a few dozen moves.

#include <cstdint>

#include "board/board.h"
#include "board/types.h"

namespace korvel {

// One output item: the move word and a score slot the generators leave untouched.
struct ScoredMove {
  Move move;
  std::int32_t score;
};
static_assert(sizeof(ScoredMove) == 8);

inline constexpr int kMaxAreaMoves = kMaxStones;
inline constexpr int kMaxAttackMoves = kCandidateCapacity;
inline constexpr int kMaxThreatMoves = 5 * kCandidateCapacity + 33 * kMaxStones;

// Writes e once per set bit j of its relation mask (lowest first) with its Point moved by
// (j - 5) steps along its direction. No on-board test.
ScoredMove* expand_mask(Move e, ScoredMove* out);

ScoredMove* generate_area_moves(const Board& board, ScoredMove* out);
ScoredMove* generate_attacks(const Board& board, ScoredMove* out);
ScoredMove* generate_threat_moves(const Board& board, ScoredMove* out);

}  // namespace korvel
