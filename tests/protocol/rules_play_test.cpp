// The engine plays each rule as a manager sets it: under renju black never plays a forbidden
// point and white wins through one; under the standard rule an overline is no threat. Each
// position is also played under freestyle, where the answer differs, so that a rule that fails
// to take effect shows.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_engine.h"

namespace korvel {
namespace {

struct RuleCase {
  const char* name;
  std::vector<std::string> own;       // "y,x" of the engine's stones
  std::vector<std::string> opponent;
  int rule;
  std::string expected;               // the answer, or "!y,x" for any answer but that one
};

std::string answer_under(const RuleCase& c) {
  std::string input = "START 15\nINFO RULE " + std::to_string(c.rule) + "\nINFO max_node 300000\nBOARD\n";
  for (const std::string& s : c.own) input += s + ",1\n";
  for (const std::string& s : c.opponent) input += s + ",2\n";
  input += "DONE\nEND\n";
  const auto run = testing::run_engine_process(input, "", {}, 60);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string last;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) last = line;
  return last;
}

// The engine black (it has more stones) with two open twos crossing at 7,7, a double three, and
// the opponent's diagonal four 3,3-6,6 (blocked at 2,2) whose only completion is 7,7: the one
// block under freestyle, a point black may not play under renju.
const std::vector<std::string> kBlackDoubleThree = {"7,5", "7,6", "5,7", "6,7", "2,2"};
const std::vector<std::string> kWhiteFour = {"3,3", "4,4", "5,5", "6,6"};
// The engine white to move: its diagonal three 3,3-5,5 (blocked at 2,2) becomes a four at 6,6
// whose only completion 7,7 is black's double-three point, so black cannot block it under renju.
const std::vector<std::string> kWhiteDiagonal = {"3,3", "4,4", "5,5", "0,14"};
const std::vector<std::string> kBlackCross = {"2,2", "7,5", "7,6", "5,7", "6,7"};
// The opponent's O O O . O O along row 10 fills to six: a five only under freestyle. The engine's
// open three on row 4 wins when it need not block.
const std::vector<std::string> kOwnThree = {"4,5", "4,6", "4,7", "12,1", "12,13"};
const std::vector<std::string> kOverlineGap = {"10,3", "10,4", "10,5", "10,7", "10,8"};

TEST(RulesPlay, EachRuleChangesTheAnswer) {
  const RuleCase cases[] = {
      {"black blocks on its double three under freestyle", kBlackDoubleThree, kWhiteFour, 0, "7,7"},
      {"black never plays a forbidden point, even to block", kBlackDoubleThree, kWhiteFour, 4, "!7,7"},
      {"white wins through a forbidden block", kWhiteDiagonal, kBlackCross, 4, "6,6"},
      {"freestyle blocks the gap that makes six", kOwnThree, kOverlineGap, 0, "10,6"},
      {"standard leaves the overline gap open", kOwnThree, kOverlineGap, 1, "!10,6"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = answer_under(c);
    ASSERT_FALSE(answer.empty());
    if (c.expected[0] == '!') EXPECT_NE(answer, c.expected.substr(1));
    else EXPECT_EQ(answer, c.expected);
  }
}

}  // namespace
}  // namespace korvel
