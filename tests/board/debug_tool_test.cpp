// korvel-debug's board commands, run as a developer would.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the tool through a shell and returns its stdout and stderr merged, since 2>&1 sends both
// down the one pipe. The exit code comes back through status, or -1 when popen fails or the
// process did not exit normally.
std::string run_debug(const std::string& arguments, int* status) {
  const std::string command = std::string(KORVEL_DEBUG_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[256];
  while (pipe && fgets(chunk, sizeof chunk, pipe)) output += chunk;
  // The pipe is drained first, so the tool can't block on a full pipe while pclose waits for it to
  // end.
  const int raw = pipe ? pclose(pipe) : -1;
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

TEST(DebugTool, PatternWindow) {
  int status = 0;
  // Colour 1's 128 sums the five segments with the centre counted as X: 28 + 28 + 25 + 24 + 23.
  // Colour 2's 84 is its lone centre against 4, 4, 3, 2 and 1 stones: 18 + 18 + 17 + 16 + 15.
  EXPECT_EQ(run_debug("pattern XXXX.X...", &status),
            "window XXXX.X...\n"
            "colour 1: code 12 word 0x0800 value 128\n"
            "colour 2: code 1 word 0x2800 value 84\n"
            "update mask 0x000\n");
  EXPECT_EQ(status, 0);
  run_debug("pattern XXXX", &status);
  EXPECT_EQ(status, 2);
  run_debug("pattern XXXXZX...", &status);
  EXPECT_EQ(status, 2);
}

TEST(DebugTool, PositionClassAndPositional) {
  int status = 0;
  // Points are row,column and colours alternate from colour 1, so X holds 1,1 to 1,4 and after
  // seven moves colour 2 is to move.
  const std::string out = run_debug("position 15 1,1 5,5 1,2 5,6 1,3 5,7 1,4", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("  1 . X X X X"), std::string::npos) << out;
  // Colour 2 to move against an open four: two five threats.
  EXPECT_NE(out.find("win_check -3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("evaluate_with_wins -31998\n"), std::string::npos) << out;
  EXPECT_NE(out.find("threat_moves 1,0* 1,5*\n"), std::string::npos) << out;
  EXPECT_EQ(run_debug("class 9 8 1 1", &status), "class 7\n");
  const std::string table = run_debug("positional 15", &status);
  EXPECT_NE(table.find("mean 762\n"), std::string::npos);
  EXPECT_EQ(table.find("-630 "), 0u);
  run_debug("position 15 7,7 7,7", &status);
  EXPECT_EQ(status, 2);
  run_debug("positional 4", &status);
  EXPECT_EQ(status, 2);
}

TEST(DebugTool, ForbiddenPoints) {
  int status = 0;
  // Black 2,4 3,4 4,2 4,3 (white far away in the corners): 4,4 is a double three.
  const std::string moves = " 2,4 0,0 3,4 0,8 4,2 8,0 4,3 8,8";
  const std::string out = run_debug("forbid 9" + moves, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("  4 . . X X 3 . . . .\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nforbidden 4,4 double three\n"), std::string::npos) << out;
  const std::string why = run_debug("forbid-why 9 4,4" + moves, &status);
  EXPECT_EQ(status, 0);
  // Matching at position 0 pins the opening lines and leaves the text for the other directions
  // open.
  EXPECT_EQ(why.find("4,4: double three\nvertical: real three, straight four at 1,4 (allowed) 5,4 (allowed)\n"), 0u)
      << why;
  run_debug("forbid 9 2,4 2,4", &status);
  EXPECT_EQ(status, 2);
  run_debug("forbid-why 9 9,0", &status);
  EXPECT_EQ(status, 2);
  run_debug("forbid-why 9", &status);
  EXPECT_EQ(status, 2);
}

// Combination numbers and codes are fixed; the weights follow the fitted tables, so only the
// classic score and the codes are checked.
TEST(DebugTool, LearnedCombinations) {
  int status = 0;
  const std::string out = run_debug("learned 9 4,4 4,5 3,4", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("\nevaluate classic -598 learned "), std::string::npos) << out;
  // Above and below colour 1's vertical two: an open three (code 8) one step away, a split three
  // (code 7) two steps away; colour 2's single stone makes nothing there.
  EXPECT_NE(out.find("\n2,4 colour 1 combo 567 codes 1 1 1 8 mover "), std::string::npos) << out;
  EXPECT_NE(out.find("\n6,4 colour 1 combo 566 codes 1 1 1 7 mover "), std::string::npos) << out;
  EXPECT_NE(out.find("\n6,4 colour 2 combo 560 codes 1 1 1 1 mover "), std::string::npos) << out;
  EXPECT_NE(out.find("\nquiet squares 72\n"), std::string::npos) << out;
  const std::string renju = run_debug("learned 9 4,4 4,5 RULE 4", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(renju.find("\ncolour 1 tables renju-black "), std::string::npos) << renju;
  run_debug("learned 9 4,4 RULE 8", &status);
  EXPECT_EQ(status, 2);
  run_debug("learned 9 4,4 4,4", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
