// Positions chosen to exercise one rule each of the move generators, the win check and the
// must-defend test, with every output pinned (the evaluation too, whose threat weights they cover
// for both sides): a changed stage, step or limit shows up here under
// the rule's name, not only as a different node count of the benchmark.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/board.h"
#include "board/movegen.h"

namespace korvel {
namespace {

// Each case is one position with everything it must produce. The lists are compared as text, so
// order and repeats are pinned too: stage 5 expects the attack 1,3 twice, and losing the second
// entry would fail.
struct RuleCase {
  const char* rule;
  int size;
  // The row comes first: 3,7 is row 3, column 7. An even number of moves leaves colour 1 to move,
  // an odd number colour 2; the first case has 22, so colour 1 is on turn.
  const char* moves;   // protocol coordinates y,x; colours alternate from colour 1
  const char* area;    // generate_area_moves, y,x each
  const char* attacks;  // generate_attacks
  // The mark stands on a blocked five as well as on a made one: 3,7* completes our column 7 from
  // row 2 to row 6, while 6,4* in stage 2 closes their diagonal running from 2,0 to 5,3.
  const char* threats;  // generate_threat_moves, * marking the five mark
  // Positive when the side to move wins, negative when it loses, 0 when nothing is decided. The
  // size is one more than the number of moves until the five stands: 2 is a five made at once, -5
  // is our block, their four, our second block and their five.
  int win_check;
  // Not tied to the win check: stage 4 must defend at win check 0, and the case where our block
  // wins pairs true with 6.
  bool must_defend;
  // The win check's result is not part of this value: stage 3 pins -153 although the side to move
  // wins there.
  Value evaluate;  // the threat weights of both sides, the side to move's counting more
};

// A starred move stands alone in its threat list, because a five leaves no other choice. At the
// other end, the stage 6 case named "everything" lists 11 moves and then, row by row, the 25
// squares left empty by 24 stones on a 7 by 7 board. A deliberate change of a rule needs new
// expected values in each row it touches.
const RuleCase kCases[] = {
      {"threat stage 1: our five", 10, "5,5 7,6 5,7 6,6 4,7 2,5 2,7 9,5 4,8 7,5 7,4 7,7 6,7 8,3 8,7 6,8 7,3 7,2 6,3 3,9 9,4 1,5",
       "0,3 0,4 0,5 0,6 0,7 0,8 0,9 1,2 1,3 1,4 1,6 1,8 1,9 2,2 2,3 2,4 2,6 2,8 2,9 3,0 3,3 3,4 3,5 3,6 3,8 4,0 4,2 4,3 4,4 4,5 4,9 5,0 5,1 5,3 5,4 5,6 5,9 6,0 6,1 6,2 6,4 6,5 6,9 7,0 7,1 7,8 7,9 8,0 8,1 8,4 8,6 8,8 8,9 9,0 9,1 9,2 9,3 9,6 9,7 9,8 9,9",
       "3,7",
       "3,7*", 2, false, 2059},
      {"threat stage 2: their five blocked; win check 5, block loses", 7, "3,3 4,2 2,4 4,4 4,1 5,2 4,5 3,1 2,1 5,4 3,4 4,6 3,5 2,3 6,5 4,3 6,3 5,3 2,2 2,0 1,1 1,2",
       "0,0 0,1 0,2 0,3 0,4 0,5 0,6 1,0 1,3 1,4 1,6 2,6 3,0 4,0 5,0 5,1 5,6 6,0 6,1 6,6",
       "3,2 3,6 1,5 2,5 5,5 6,2 6,4",
       "6,4*", -5, true, 537},
      {"threat stage 3: our winning four; win check 6", 11, "5,5 4,4 4,2 6,4 3,1 6,2 5,1 5,4 2,1 1,2",
       "0,0 0,1 0,2 0,3 0,4 1,0 1,3 1,4 1,5 1,7 2,0 2,2 2,3 2,5 2,6 2,7 2,8 3,0 3,2 3,4 3,5 3,6 3,7 4,0 4,3 4,5 4,6 4,7 5,0 5,2 5,3 5,6 5,7 5,8 6,0 6,3 6,5 6,6 6,7 7,0 7,1 7,2 7,3 7,4 7,5 7,6 7,7 8,0 8,1 8,2 8,3 8,4 8,5 8,6 8,7 8,8 9,1 9,2 9,4 9,5 9,7",
       "4,1",
       "4,1 1,1 6,1", 4, false, -153},
      {"threat stage 4: their winning four", 7, "3,3 5,5 5,1 5,3 3,1 4,1 4,2 3,6 6,2 6,3 2,0 1,3 4,6 5,4 6,4 2,3 3,4",
       "0,0 0,1 0,2 0,3 0,4 0,5 0,6 1,0 1,1 1,2 1,5 1,6 2,1 2,2 2,4 2,5 2,6 3,0 3,5 4,0 4,3 4,4 4,5 5,0 6,0 6,1 6,5 6,6",
       "5,2 5,6 1,4 3,2",
       "2,4 3,2 5,2 5,6", 0, true, -114},
      {"threat stage 5: our four-three; win check 8", 9, "4,4 3,2 2,2 3,3 4,1 2,4 1,4 0,3 4,2 3,5 2,6 4,3 3,1 2,7 0,4 2,5 5,2 5,1 3,6 1,1 4,5",
       "0,0 0,1 0,2 0,5 0,6 0,7 0,8 1,0 1,2 1,5 1,6 1,7 1,8 2,0 2,8 3,0 3,4 3,7 3,8 4,0 4,7 4,8 5,0 5,5 5,6 5,8 6,0 6,1 6,2 6,4 6,6 6,7 6,8 7,0 7,1 7,2 7,3 7,4 7,5 7,6 7,7 7,8 8,1 8,2 8,4 8,5",
       "1,3 1,3",
       "1,3 0,2 4,6 5,7 1,3 2,3", 6, false, 323},
      {"threat stage 6 without our threat", 10, "5,5 4,5 3,3 7,3 3,6 3,2 2,7 1,2 3,1 3,7 6,7 5,1 4,2 5,7 1,9 6,5 4,3 9,4 4,1",
       "0,0 0,1 0,2 0,3 0,4 0,5 0,6 0,7 0,8 0,9 1,0 1,1 1,3 1,4 1,5 1,6 1,7 1,8 2,0 2,1 2,2 2,4 2,5 2,6 2,8 2,9 3,0 3,5 3,8 3,9 4,0 4,4 4,6 4,7 4,8 4,9 5,0 5,2 5,3 5,4 5,6 5,8 5,9 6,0 6,1 6,3 6,4 6,6 6,8 6,9 7,0 7,1 7,2 7,4 7,5 7,6 7,7 7,8 7,9 8,1 8,2 8,3 8,5 8,6 8,7 8,8 8,9 9,1 9,2 9,3 9,5 9,6 9,7 9,8",
       "6,2 8,4 2,3 3,4",
       "4,4 2,2 6,6 4,4 4,0 6,2 8,4", 0, true, -149},
      {"threat stage 6 with our threat: four-square walk", 9, "4,4 2,2 3,2 1,2 4,6 4,3 0,0 3,4 2,6 5,6 5,1 3,5 4,2 5,5 6,2 4,8 5,4 2,1 2,8 4,0",
       "0,1 0,2 0,3 0,4 0,5 0,6 0,7 0,8 1,0 1,1 1,3 1,4 1,5 1,6 1,7 1,8 2,0 2,3 2,4 2,5 2,7 3,0 3,1 3,6 3,7 3,8 4,1 4,5 4,7 5,0 5,3 5,7 5,8 6,0 6,1 6,3 6,4 6,5 6,6 6,7 6,8 7,0 7,1 7,3 7,4 7,5 7,6 7,7 7,8 8,0 8,1 8,2 8,3 8,4 8,5 8,6 8,7 8,8",
       "2,4 3,3 5,2 7,2",
       "2,3 4,5 4,5 2,3 4,5 2,5 6,5 2,3 2,0 2,4 2,5 5,2 7,2 2,4 2,5 2,7", 0, true, 346},
      {"threat stage 6 with our threat: our four blocks, everything", 7, "3,3 1,5 3,5 5,4 4,2 4,4 6,1 5,3 2,4 4,3 0,6 4,1 2,1 3,4 6,5 6,2 1,3 3,6 4,5 1,6 2,3 4,0 1,0 2,2",
       "0,0 0,1 0,3 0,4 0,5 1,1 1,2 1,4 2,0 2,6 3,0 3,1 3,2 5,0 5,2 5,6 6,3 6,4 6,6",
       "2,5 5,5 5,1 6,0 0,2 4,6",
       "5,2 5,1 5,5 5,2 2,5 2,5 5,5 5,1 6,0 0,2 4,6 0,0 0,1 0,2 0,3 0,4 0,5 1,1 1,2 1,4 2,0 2,5 2,6 3,0 3,1 3,2 4,6 5,0 5,1 5,2 5,5 5,6 6,0 6,3 6,4 6,6", 0, true, 666},
      {"threat stage 7: our double three; must defend 4 with our class 6", 10, "5,5 7,5 3,7 6,5 6,3 4,6 4,8 8,7 6,9 5,9 3,6 7,4 5,6 6,4 6,6 7,1 6,7 2,7 8,5 4,7",
       "0,3 0,4 0,5 0,6 0,7 0,8 0,9 1,3 1,4 1,5 1,6 1,7 1,8 1,9 2,2 2,3 2,4 2,5 2,6 2,8 2,9 3,0 3,1 3,2 3,3 3,9 4,1 4,2 4,3 4,5 4,9 5,0 5,1 5,2 5,4 5,8 6,0 6,1 6,2 6,8 7,0 7,2 7,3 7,6 7,9 8,0 8,1 8,2 8,3 8,4 8,6 8,9 9,0 9,1 9,2 9,3 9,4 9,5 9,6 9,7 9,8 9,9",
       "3,4 3,5 3,8 3,4 4,5 5,3 5,4 5,7 3,3 4,4 7,7 8,8 7,8 5,8 7,6",
       "3,4 3,3 3,5 3,8 3,4 2,3 4,5 7,8", 0, false, 1495},
      {"threat stage 8: their double three", 10, "5,5 5,7 6,7 7,7 6,9 5,9 8,9 4,9 6,4 8,8 7,5",
       "1,6 1,9 2,2 2,4 2,5 2,6 2,7 2,8 2,9 3,1 3,3 3,4 3,5 3,6 3,7 3,8 3,9 4,2 4,3 4,4 4,5 4,6 4,7 4,8 5,2 5,3 5,4 5,6 5,8 6,1 6,2 6,3 6,5 6,6 6,8 7,2 7,3 7,4 7,6 7,8 7,9 8,2 8,3 8,4 8,5 8,6 8,7 9,1 9,3 9,4 9,5 9,6 9,7 9,8 9,9",
       "",
       "6,5 6,3 6,6 6,8 6,5 4,5 8,5 1,9 2,9 3,9 6,8 8,6 9,5", 0, true, -1160},
      {"attacks step 3: clean four-three", 11, "5,5 5,4 6,3 4,5 6,6 7,6 3,5 2,3 7,5 7,1 4,7 2,5 6,1 4,2 2,7 8,0 5,1 9,7 8,2 3,2 5,8",
       "0,1 0,2 0,3 0,4 0,5 0,6 0,7 0,8 0,9 1,0 1,1 1,3 1,5 1,6 1,7 1,8 1,9 1,10 2,0 2,1 2,6 2,8 2,9 2,10 3,0 3,1 3,3 3,6 3,7 3,8 3,9 3,10 4,0 4,1 4,4 4,6 4,8 4,9 4,10 5,0 5,3 5,7 5,9 5,10 6,0 6,2 6,4 6,7 6,8 6,9 6,10 7,0 7,2 7,3 7,4 7,7 7,8 7,9 7,10 8,1 8,3 8,4 8,5 8,6 8,8 8,9 9,0 9,1 9,2 9,3 9,4 9,5 9,6 9,8 9,9 9,10 10,0 10,1 10,2 10,3 10,4 10,5 10,6 10,7 10,8 10,9",
       "4,3 4,3",
       "4,3 6,5 4,3 4,1 4,4 4,6", 6, false, 597},
      {"attacks step 3: unclean four-three falls through", 7, "3,3 3,2 1,4 3,5 2,5 4,5 5,0 4,6 4,3 5,2 3,0 1,3 6,4 4,1 5,4 4,2 3,4 6,2 1,1 2,3",
       "0,0 0,1 0,2 0,3 0,4 0,5 0,6 1,0 1,2 1,5 1,6 2,1 2,6 3,1 3,6 5,1 5,3 5,5 5,6 6,0 6,1 6,3 6,5 6,6",
       "4,0 2,0 2,4 4,4 2,2 4,4",
       "2,2*", 0, true, 495},
      {"area moves: classes 3 and 4 left out", 10, "5,5 6,4 5,6 7,5 7,4 8,2 9,6 7,8 9,2 4,3",
       "1,0 1,3 1,6 2,1 2,2 2,3 2,4 2,5 2,6 2,8 2,9 3,1 3,2 3,3 3,4 3,5 3,6 3,7 3,8 4,0 4,1 4,2 4,4 4,5 4,6 4,8 5,1 5,2 5,9 6,0 6,1 6,2 6,3 6,6 6,7 6,8 6,9 7,0 7,1 7,2 7,3 7,6 7,7 7,9 8,0 8,1 8,4 8,5 8,6 8,7 8,8 8,9 9,0 9,1 9,3 9,4 9,5 9,7 9,8 9,9",
       "5,3 5,4 5,7 5,8 4,7 6,5 8,3",
       "", 0, false, 758},
      {"win check 5: our block wins", 10, "5,5 3,7 6,6 4,5 5,9 3,3 4,1 1,7 1,5 2,4 4,4 4,2 5,4 6,8 7,5 3,5 7,3 4,6 5,3 4,9 6,5 5,8",
       "0,0 0,2 0,3 0,4 0,5 0,6 0,7 0,8 0,9 1,1 1,2 1,3 1,4 1,6 1,8 1,9 2,0 2,1 2,2 2,3 2,5 2,6 2,7 2,8 2,9 3,0 3,1 3,4 3,6 3,8 3,9 4,0 4,3 4,7 5,0 6,0 6,1 6,2 6,7 6,9 7,0 7,1 7,8 7,9 8,0 8,1 8,2 8,4 8,6 8,9 9,1 9,2 9,3 9,4 9,6 9,7 9,8 9,9",
       "5,2 5,6",
       "5,7*", 6, true, 2884},
      {"win check 5: block leaves nothing decided", 9, "4,4 6,4 5,4 5,5 4,6 6,5 4,2 7,3 7,4 3,8 4,5 2,4 0,3",
       "0,0 0,1 0,2 0,4 0,5 0,6 0,8 1,1 1,2 1,3 1,4 1,5 1,6 1,7 1,8 2,0 2,1 2,2 2,3 2,5 2,6 2,7 2,8 3,0 3,1 3,2 3,3 3,4 3,5 3,6 3,7 4,0 4,1 4,3 4,7 4,8 5,0 5,1 5,2 5,3 5,6 5,7 5,8 6,0 6,1 6,8 7,0 7,1 7,2 7,5 7,6 7,7 7,8 8,1 8,2 8,3 8,4 8,5 8,6 8,7 8,8",
       "6,6 6,7 6,3 6,2",
       "4,3*", 0, true, -710},
      {"win check 7: a block leaves nothing decided", 11, "5,5 4,3 2,4 6,2 7,4 6,1 3,3 7,6 3,5 5,3 4,5",
       "0,0 0,2 0,3 0,4 0,5 0,6 0,8 1,0 1,1 1,2 1,3 1,4 1,5 1,6 1,7 1,8 2,0 2,1 2,2 2,3 2,5 2,6 2,7 2,8 3,0 3,1 3,2 3,6 3,7 3,8 4,0 4,1 4,2 4,4 4,6 4,7 4,8 4,9 5,0 5,1 5,6 5,7 5,8 6,0 6,3 6,5 6,6 6,7 6,8 7,0 7,1 7,2 7,3 7,5 7,7 7,8 7,9 8,0 8,1 8,2 8,3 8,4 8,5 8,6 8,7 8,8 9,1 9,2 9,3 9,4 9,5 9,6 9,7 9,8 10,1 10,3 10,4 10,6 10,7 10,9",
       "6,3 6,4 3,4 5,2 5,4 6,5",
       "2,5 6,5", 0, true, -589},
      {"win check 7: every block loses", 8, "4,4 2,6 0,4 4,6 5,7 3,3 1,4 2,4 5,2 4,2 2,3 4,5 6,6 5,4",
       "0,0 0,1 0,2 0,3 0,5 0,6 0,7 1,1 1,2 1,3 1,5 1,6 1,7 2,0 2,1 2,2 2,5 2,7 3,0 3,1 3,4 3,5 3,6 3,7 4,0 4,3 4,7 5,0 5,1 5,3 5,5 5,6 6,0 6,1 6,2 6,3 6,4 6,5 6,7 7,0 7,1 7,2 7,3 7,4 7,5 7,6 7,7",
       "3,2 4,1",
       "1,5 5,1", -7, true, -191},
      {"win check 9: double three", 8, "4,4 5,2 3,3 2,6 5,1 3,6 7,1 4,1 1,4 0,5 3,5 3,7 1,3 0,2",
       "0,0 0,1 0,3 0,4 0,6 0,7 1,0 1,5 1,7 2,0 2,1 2,5 2,7 3,0 3,1 3,2 3,4 4,0 4,5 4,6 4,7 5,0 5,4 5,6 5,7 6,0 6,1 6,3 6,4 6,5 6,7 7,0 7,2 7,3 7,4 7,7",
       "1,1 2,2 5,5 6,6 2,4 4,2 2,4 3,4 5,3 6,2 2,3 4,3 1,1 1,2 1,5 1,6",
       "1,1 2,4 2,4 1,1", 6, false, 1926},
};

// Builds the position one make_move at a time, as a game would. The text is not checked: each
// square must be on the board and still empty, and each token needs its comma. The caller owns the
// returned board.
std::unique_ptr<Board> play(int size, const char* moves) {
  auto board = Board::create(size, size);
  std::istringstream in(moves);
  Color c = kColor1;
  for (std::string move; in >> move;) {
    const auto comma = move.find(',');
    // The text gives y first but make_point takes x first, so 6,4 becomes make_point(4, 6).
    // Swapping them would mirror the position along its diagonal.
    const int y = std::stoi(move.substr(0, comma)), x = std::stoi(move.substr(comma + 1));
    board->make_move(move_of(make_point(x, y), c));
    c = c == kColor1 ? kColor2 : kColor1;
  }
  return board;
}

using Generator = ScoredMove* (*)(const Board&, ScoredMove*);

// Writes the generator's moves in the table's form, in the order produced. Only the square and the
// five mark are kept, so moves that differ in colour or another field print alike.
std::string generated(Generator g, const Board& board) {
  // A list can be longer than the number of empty squares, as repeats count: the "everything" case
  // gives 36 entries for 25 squares. Being static, the buffer still holds moves of earlier calls,
  // so nothing from end onwards may be read.
  static ScoredMove buffer[kMaxThreatMoves + kMaxAreaMoves];
  // The generator fills from the given pointer and returns one past its last move. Getting the
  // same pointer back means no moves and yields an empty text.
  ScoredMove* const end = g(board, buffer);
  std::string text;
  for (const ScoredMove* m = buffer; m != end; ++m) {
    // The space goes before each move but the first, since a trailing one would break the exact
    // comparison.
    if (!text.empty()) text += ' ';
    const Point p = move_square(m->move);
    text += std::to_string(point_y(p)) + "," + std::to_string(point_x(p));
    if (m->move & kFiveMark) text += '*';
  }
  return text;
}

// The six results of a case come from one board. The win check plays forced replies and takes them
// back, so must_defend and evaluate, called after it, would also change if it left a stone behind.
TEST(PositionRules, GeneratorsWinCheckMustDefendAndEvaluation) {
  for (const RuleCase& c : kCases) {
    auto board = play(c.size, c.moves);
    // EXPECT lets the remaining outputs of a broken case still be reported, and the rule name in
    // the message tells which row failed.
    EXPECT_EQ(generated(generate_area_moves, *board), c.area) << c.rule;
    EXPECT_EQ(generated(generate_attacks, *board), c.attacks) << c.rule;
    EXPECT_EQ(generated(generate_threat_moves, *board), c.threats) << c.rule;
    EXPECT_EQ(board->win_check(), c.win_check) << c.rule;
    EXPECT_EQ(board->must_defend(), c.must_defend) << c.rule;
    EXPECT_EQ(board->evaluate(), c.evaluate) << c.rule;
  }
}

}  // namespace
}  // namespace korvel
