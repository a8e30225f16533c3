/*
 * Drives Protocol with scripted input and inspects the board it leaves behind. A script either
 * runs through run until its end command, or goes line by line through dispatch, with push_input
 * supplying the lines a block command reads. The checks cover the stones, the key, the incremental
 * class counts, the side to move and the first player.
 */
#include <gtest/gtest.h>

#include <random>

#include "protocol/protocol.h"

namespace korvel {
namespace {

// After any mix of placements, takebacks and position blocks the protocol's board must equal a
// board rebuilt from its own move history: nothing half-applied survives an error path.
TEST(GameCommands, BoardStaysConsistentUnderRandomCommands) {
  std::mt19937 random(20261213);
  // Both ends are included.
  auto number = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 40; ++round) {
    std::string script = number(0, 1) ? "start 15\n" : "rectstart " + std::to_string(number(5, 20)) + "," +
                                                             std::to_string(number(5, 20)) + "\n";
    for (int i = 0; i < 120; ++i) {
      // The ranges reach past both edges of even a 20x20 board, so many placements and takebacks
      // must be refused without leaving a trace.
      std::string y = std::to_string(number(-2, 21)), x = std::to_string(number(-2, 33));
      switch (number(0, 9)) {
        case 0: case 1: case 2: script += "play " + y + "," + x + "\n"; break;
        case 3: script += "takeback " + y + "," + x + "\n"; break;
        case 4: script += "yxboard\n" + y + "," + x + "," + std::to_string(number(0, 3)) + "\n" + x + "," + y + ",2\ndone\n"; break;
        case 5: script += "play " + y + "\n"; break;
        case 6: script += "restart\n"; break;
        case 7: script += "yxboard\n" + y + "," + x + "\n"; break;  // malformed, ends the block
        // Draws 8 and 9 land here: a coordinate too large for any integer type.
        default: script += "play 99999999999999999999," + x + "\n"; break;
      }
    }
    script += "end\n";
    CaptureSink sink;
    Protocol protocol(20, make_string_source(script), sink);
    protocol.run();
    const Board& board = protocol.board();
    auto rebuilt = Board::create(board.height(), board.width());
    // Replaying only the history gives the state the board should have; a stone or count left over
    // from a refused command would show up as a difference.
    for (Move m : board.history()) rebuilt->make_move(m);
    ASSERT_EQ(rebuilt->key(), board.key()) << script;
    for (int y = 0; y < board.height(); ++y)
      for (int x = 0; x < board.width(); ++x) ASSERT_EQ(rebuilt->stone(make_point(x, y)), board.stone(make_point(x, y)));
    // The counts are compared apart from the stones, since equal stones do not prove that the
    // running totals were undone correctly.
    for (int c = 0; c < kClassCountSize; ++c) {
      ASSERT_EQ(rebuilt->state().class_count1[c], board.state().class_count1[c]);
      ASSERT_EQ(rebuilt->state().class_count2[c], board.state().class_count2[c]);
    }
  }
}

TEST(GameCommands, TakebackKeepsTheSideToMove) {
  CaptureSink sink;
  Protocol protocol(20, make_string_source(""), sink);
  protocol.dispatch("start 15");
  protocol.dispatch("play 7,7");
  // The block's lines have to be queued first, because dispatching yxboard reads them at once.
  protocol.push_input("7,8,2\ndone");
  protocol.dispatch("yxboard");
  const int before = protocol.board().side_to_move();
  protocol.dispatch("takeback 7,8");
  EXPECT_EQ(protocol.board().ply(), 1);
  EXPECT_EQ(protocol.board().side_to_move(), before);  // undo flips, TAKEBACK flips back
}

TEST(GameCommands, BoardBlockSetsTheFirstPlayer) {
  struct Case {
    std::string block;
    Move first_color;
    std::uint64_t first_color_ply;
  };
  // The colour of the first stone line decides who counts as first, and an empty block gives
  // kColorBits1. In the last case one stone is down when the line without a colour ends the block,
  // so the ply is 1 rather than 0.
  const Case cases[] = {
      {"done\n", kColorBits1, 0},
      {"7,7,2\n7,8,1\ndone\n", kColorBits2, 0},
      {"7,7,1\ndone\n", kColorBits1, 0},
      {"7,7,2\n7,8\n", kColorBits2, 1},  // malformed: first_color_ply = ply at the error
  };
  for (const auto& c : cases) {
    CaptureSink sink;
    Protocol protocol(20, make_string_source("start 15\nyxboard\n" + c.block + "end\n"), sink);
    protocol.run();
    EXPECT_EQ(protocol.board().first_color, c.first_color) << c.block;
    EXPECT_EQ(protocol.board().first_color_ply, c.first_color_ply) << c.block;
  }
}

}  // namespace
}  // namespace korvel
