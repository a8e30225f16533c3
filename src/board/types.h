#pragma once

// The small value types every part of the engine passes around: squares, colours, move words,
// line directions and scores. They are plain integers with fixed bit layouts because the board,
// the generators, the transposition table and the text forms all read the fields in place.

#include <cstdint>

namespace korvel {

// A square: x in bits 0-4, y in bits 5-9. The row stride is 32 whatever the width, so per-square
// arrays are indexed directly and neighbours differ by fixed steps.
using Point = std::uint32_t;

// A 2-bit cell code: 0 empty, 1 first player, 2 second player, 3 wall (only inside lines).
using Color = int;

// Move word layout (32 bits):
//
//   31     30..27   26..25  24..........14   13..12     11..10  9.......0
//  +----+---------+-------+----------------+----------+-------+----------+
//  |five| threat  | level | relation mask  | direction| colour|  square  |
//  |mark| class   |       | (offsets -5..5)|          |       |  (Point) |
//  +----+---------+-------+----------------+----------+-------+----------+
//
// A played move uses only bits 0-11. Candidate entries use every field but the five mark, which
// only the threat generator sets. 0 is never a stone's move, so it serves as the empty move.
using Move = std::uint32_t;

// Scores, from the side to move's point of view.
using Value = std::int32_t;

// Position keys, built by exclusive-or.
using Key = std::uint64_t;

inline constexpr Color kEmpty = 0;
inline constexpr Color kColor1 = 1;
inline constexpr Color kColor2 = 2;
inline constexpr Color kWall = 3;

inline constexpr int kColorShift = 10;
inline constexpr Move kColorBits1 = 0x400;  // colour 1 in place in a move word or the stone array
inline constexpr Move kColorBits2 = 0x800;
inline constexpr Move kNoMove = 0;
inline constexpr Move kPlayedMoveMask = 0xfff;    // square and colour
inline constexpr Move kCandidateStemMask = 0x3fff;  // square, colour and direction
inline constexpr Move kZobristIndexMask = 0x7ff;
inline constexpr Move kFiveMark = 1u << 31;

inline constexpr int kRowStride = 32;
inline constexpr int kMinBoardSize = 5;
inline constexpr int kMaxBoardSize = 20;
inline constexpr int kMaxLineCells = 20;
// Per-square arrays: every on-board Point is below 640; the slack keeps neighbour reads in range.
inline constexpr int kSquareSlots = 768;
inline constexpr int kPointSlots = 1024;

// Line directions and their steps in Point units.
inline constexpr int kDirectionCount = 4;
inline constexpr int kVertical = 0;      // +32: x fixed, y increasing
inline constexpr int kHorizontal = 1;    // +1: y fixed, x increasing
inline constexpr int kAntiDiagonal = 2;  // +31: x+y fixed, y increasing
inline constexpr int kDiagonal = 3;      // +33: x-y fixed, both increasing
inline constexpr int kDirectionStep[kDirectionCount] = {32, 1, 31, 33};

constexpr int point_x(Point p) { return static_cast<int>(p & 31); }
constexpr int point_y(Point p) { return static_cast<int>((p >> 5) & 31); }
constexpr Point make_point(int x, int y) { return static_cast<Point>(x) | (static_cast<Point>(y) << 5); }

constexpr Point move_square(Move m) { return m & 0x3ff; }
constexpr Color move_color(Move m) { return static_cast<Color>((m >> 10) & 3); }
constexpr int move_direction(Move m) { return static_cast<int>((m >> 12) & 3); }
constexpr unsigned move_relation_mask(Move m) { return (m >> 14) & 0x7ff; }
constexpr int move_level(Move m) { return static_cast<int>((m >> 25) & 3); }
constexpr int move_threat_class(Move m) { return static_cast<int>((m >> 27) & 15); }
constexpr Move move_of(Point p, Color c) { return p | (static_cast<Move>(c) << kColorShift); }
constexpr Move with_square(Move m, Point p) { return (m & ~Move{0x3ff}) | p; }
constexpr Move with_color(Move m, Color c) {
  return (m & ~Move{0xc00}) | (static_cast<Move>(c) << kColorShift);
}
constexpr Color other_color(Color c) { return 3 - c; }

// Fixed points of the score scale.
inline constexpr Value kValueNone = 32002;      // an absent value
inline constexpr Value kValueWinBase = 32001;   // won in r plies: 32001 - r
inline constexpr Value kValueFive = 32000;      // a five already on the board for the side to move
inline constexpr Value kValueLossBase = -32001; // lost in r plies: -32001 + r

// Turns a win-check ply count (r > 0 the side to move wins, r < 0 it loses) into a Value.
constexpr Value value_from_win_check(int r) {
  if (r > 0) return kValueWinBase - r;
  if (r < 0) return kValueLossBase - r;
  return 0;
}

// Exclusive-ored in for a null move, and when a board rebuilt from another has colour 2 to move.
inline constexpr Key kSideKey = 0x50f3f835fc7b73bcULL;

}  // namespace korvel
