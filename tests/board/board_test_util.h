#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/class_table.h"
#include "board/zobrist.h"

namespace korvel::testing_support {

// Everything a make/undo pair must give back, copied out of a board.
struct Snapshot {
  std::vector<std::uint32_t> stones;
  std::vector<std::uint64_t> line_bits;
  std::vector<PatternEntry> entries;
  std::vector<std::uint16_t> classes;
  std::vector<std::uint32_t> empty_rows;
  std::vector<Move> history;
  std::vector<Move> list1, list2;
  std::vector<std::uint8_t> header;  // area, class counts, eval, flags
  Key key;
  int ply;
  int side;
  int state_index;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline Snapshot snapshot(const Board& b) {
  Snapshot s;
  for (Point p = 0; p < static_cast<Point>(kSquareSlots); ++p) {
    s.stones.push_back(b.stone(p));
    s.classes.push_back(b.class_word(p));
    for (int d = 0; d < kDirectionCount; ++d) s.entries.push_back(b.entry(p, d));
  }
  for (int i = 0; i < b.line_count(); ++i) s.line_bits.push_back(b.line(i).bits);
  for (int y = 0; y < 32; ++y) s.empty_rows.push_back(b.empty_row(y));
  s.history.assign(b.history().begin(), b.history().end());
  const BoardState& st = b.state();
  s.list1.assign(b.candidates(kColor1).begin(), b.candidates(kColor1).end());
  s.list2.assign(b.candidates(kColor2).begin(), b.candidates(kColor2).end());
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&st);
  s.header.assign(raw, raw + offsetof(BoardState, update_mask));
  s.key = st.key;
  s.ply = b.ply();
  s.side = b.side_to_move();
  s.state_index = b.state_index();
  return s;
}

inline std::vector<Move> sorted(std::vector<Move> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Checks the incremental board against a recomputation from the stones alone: line strings,
// pattern codes and words, candidate lists (as sets), class words and counts, threat flags.
inline void expect_consistent(const Board& b) {
  std::vector<Move> want1, want2;
  std::uint16_t count1[kThreatClassCount] = {}, count2[kThreatClassCount] = {};
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const Point p = make_point(x, y);
      const SquareLines& sl = b.square_lines(p);
      int codes1[4], codes2[4];
      for (int d = 0; d < kDirectionCount; ++d) {
        const Line& line = b.line(sl.line[d]);
        const int pos = sl.position[d];
        ASSERT_EQ(line.point(pos), p);
        ASSERT_EQ(static_cast<std::uint32_t>((line.bits >> Line::cell_shift(pos)) & 3), b.stone(p) >> kColorShift);
        const PatternEntry& e = b.entry(p, d);
        // Cells of lines shorter than five may still hold the unset entry; its codes agree.
        const PatternEntry fresh = pattern_table[line.window(pos)];
        // A stone's entry is fixed when it is placed: stones that a later stone joins into a five
        // keep code 0 (only the stone that completes a five carries it).
        auto same_code = [&](int stored, int now) { return stored == now || (stored == OCCUPIED && now == FIVE); };
        ASSERT_TRUE(same_code(e.code1, fresh.code1)) << "p=" << p << " d=" << d << " " << int(e.code1);
        ASSERT_TRUE(same_code(e.code2, fresh.code2)) << "p=" << p << " d=" << d << " " << int(e.code2);
        if (e.code1 > 4) {
          ASSERT_EQ(e.word1, fresh.word1) << "p=" << p << " d=" << d;
        }
        if (e.code2 > 4) {
          ASSERT_EQ(e.word2, fresh.word2) << "p=" << p << " d=" << d;
        }
        if (b.stone(p) == 0 && e.code1 > 4) want1.push_back(line.cell[pos].code1 | Move(e.word1 & kCandidateWordBits) << 14);
        if (b.stone(p) == 0 && e.code2 > 4) want2.push_back(line.cell[pos].code2 | Move(e.word2 & kCandidateWordBits) << 14);
        codes1[d] = e.code1;
        codes2[d] = e.code2;
      }
      const int c1 = class_of(codes1[0], codes1[1], codes1[2], codes1[3]);
      const int c2 = class_of(codes2[0], codes2[1], codes2[2], codes2[3]);
      ASSERT_EQ(b.class1(p), c1) << "p=" << p;
      ASSERT_EQ(b.class2(p), c2) << "p=" << p;
      ++count1[c1];
      ++count2[c2];
    }
  }
  const BoardState& st = b.state();
  for (int c = 0; c < kThreatClassCount; ++c) {
    ASSERT_EQ(st.class_count1[c], count1[c]) << c;
    ASSERT_EQ(st.class_count2[c], count2[c]) << c;
  }
  auto strip = [&](const CandidateList& list, int colour) {
    std::vector<Move> out;
    for (Move e : list) {
      const int cls = colour == 1 ? b.class1(move_square(e)) : b.class2(move_square(e));
      EXPECT_EQ(move_threat_class(e), cls);
      out.push_back(e & ~(Move{15} << 27));
    }
    return out;
  };
  ASSERT_EQ(sorted(strip(b.candidates(kColor1), 1)), sorted(want1));
  ASSERT_EQ(sorted(strip(b.candidates(kColor2), 2)), sorted(want2));
  auto flag = [](const std::uint16_t* n) { return (n[4] | n[5] | n[7] | n[8] | n[9]) != 0; };
  ASSERT_EQ(st.threat1 != 0, flag(count1));
  ASSERT_EQ(st.threat2 != 0, flag(count2));
}

// The key, area and incremental evaluation against a rebuild: the key and the area straight from
// the stones (every square within two in both axes and the squares three away along the eight
// line directions of a stone), the evaluation by replaying the history on a fresh board (a
// stone's value depends on the stones placed before it).
inline void expect_same_as_rebuild(const Board& b) {
  Key key = 0;
  std::uint32_t area[kAreaRows] = {};
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const Point p = make_point(x, y);
      if (b.stone(p) == 0) continue;
      key ^= zobrist[(p | b.stone(p)) & 0x7ff];
      for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
          const int ay = dy < 0 ? -dy : dy, ax = dx < 0 ? -dx : dx;
          const bool near = std::max(ay, ax) <= 2 || dy == 0 || dx == 0 || ay == ax;
          if ((dy != 0 || dx != 0) && near) area[y + dy + kAreaOffset] |= 1u << (x + dx + kAreaOffset);
        }
      }
    }
  }
  ASSERT_EQ(b.key(), key);
  for (int row = 0; row < kAreaRows; ++row) ASSERT_EQ(b.state().area[row], area[row]) << "area row " << row;
  auto replay = Board::create(b.height(), b.width());
  for (Move m : b.history()) replay->make_move(m);
  ASSERT_EQ(b.state().eval, replay->state().eval);
}

// A random empty square, preferring the neighbourhood of stones so that shapes form.
inline Point random_empty_square(const Board& b, std::mt19937& rng) {
  for (int tries = 0; tries < 64; ++tries) {
    const Point p = make_point(static_cast<int>(rng() % b.width()), static_cast<int>(rng() % b.height()));
    if (b.stone(p) != 0) continue;
    if (b.ply() == 0 || b.in_area(p) || tries > 40) return p;
  }
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.stone(make_point(x, y)) == 0) return make_point(x, y);
  return 0;
}

inline Move random_move(const Board& b, std::mt19937& rng) {
  return move_of(random_empty_square(b, rng), b.color_to_move());
}

// Builds a board from a list of "x,y" moves in play order, colours alternating from colour 1.
inline void play(Board& b, const std::vector<std::pair<int, int>>& moves) {
  for (const auto& [x, y] : moves) b.make_move(move_of(make_point(x, y), b.color_to_move()));
}

// Sets up a position from a picture, rows from y = 0: 'X' colour 1, 'O' colour 2, anything else
// empty. Colour-1 stones go down first (row by row), then colour-2 stones; then the side to move
// is set.
inline void setup(Board& b, std::initializer_list<const char*> rows, Color to_move) {
  for (Color c : {kColor1, kColor2}) {
    int y = 0;
    for (const char* row : rows) {
      for (int x = 0; row[x] != '\0'; ++x)
        if (row[x] == (c == kColor1 ? 'X' : 'O')) b.make_move(move_of(make_point(x, y), c));
      ++y;
    }
  }
  b.set_side_to_move(to_move == kColor1 ? 1 : 0);
}

}  // namespace korvel::testing_support
