// The real binary under a manager's conditions: odd bytes on stdin, closed pipes, start-up files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run_engine.h"

namespace korvel {
namespace {

using testing::run_engine_process;

TEST(EngineProcess, AboutThenUnknownThenEnd) {
  auto run = run_engine_process("about\nfoo bar\nEND\n");
  EXPECT_EQ(run.status, 0);
  auto newline = run.out.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(run.out.starts_with("name=\"Korvel\""));
  EXPECT_EQ(run.out.substr(newline + 1), "UNKNOWN FOO BAR\n");
}

TEST(EngineProcess, ExitsByItselfWhenInputEndsWithoutEnd) {
  auto run = run_engine_process("foo\n", "", {}, 10);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "UNKNOWN FOO\n");
  EXPECT_LT(run.seconds, 5.0);
}

TEST(EngineProcess, BadBytesGetTheDefinedReply) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string long_word(100000, 'q');
  const std::string kept(1 << 16, 'Q');
  const Case cases[] = {
      {"about\r\n", ""},  // checked separately below: CR LF works like LF
      // Echoes carry printable ASCII only.
      {std::string("a\0b\n", 4), "UNKNOWN A?B\n"},
      {"\xff\xfe t\xc3\xa9st\n", "UNKNOWN ?? T??ST\n"},
      {"      \n", "UNKNOWN \n"},
      {"\n\n", "UNKNOWN \nUNKNOWN \n"},
      {long_word + "\n", "UNKNOWN " + kept + "\n"},  // overlong line kept to its first 64 KiB
      {"turn\x01 7,7\n", "UNKNOWN TURN? 7,7\n"},
      {"foo\r5,5\n", "UNKNOWN FOO\nUNKNOWN 5,5\n"},  // a lone CR ends a line
      {",,,,\n", "UNKNOWN ,,,,\n"},
  };
  for (const auto& c : cases) {
    auto run = run_engine_process(c.input + "end\n", "", {}, 20);
    EXPECT_EQ(run.status, 0);
    if (c.input == "about\r\n")
      EXPECT_TRUE(run.out.starts_with("name=\"Korvel\"")) << run.out;
    else
      EXPECT_EQ(run.out, c.expected);
  }
}

TEST(EngineProcess, HugeInputWithoutLineFeedDoesNotExhaustMemory) {
  std::string flood(8 << 20, 'x');  // 8 MiB in one line, no END
  auto run = run_engine_process(flood, "", {}, 30);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.size(), std::string("UNKNOWN ").size() + (1 << 16) + 1);
}

TEST(EngineProcess, CreatesLogDirectoryAndLeavesAFileNamedLogAlone) {
  auto empty = testing::scratch_directory("logdir");
  EXPECT_EQ(run_engine_process("end\n", "", empty).status, 0);
  EXPECT_TRUE(std::filesystem::is_directory(empty / "log"));

  auto with_file = testing::scratch_directory("logfile");
  { std::ofstream(with_file / "log") << "mine"; }
  auto run = run_engine_process("end\n", "", with_file);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_regular_file(with_file / "log"));
  EXPECT_EQ(testing::slurp(with_file / "log"), "mine");
}

TEST(EngineProcess, CommandLineWordsDoNotDisturbTheProtocol) {
  auto run = run_engine_process("yxshowinfo\nend\n", "threads debug MULTIPV 0 unknownword");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "MESSAGE INFO MAX_THREAD_NUM 64\nMESSAGE INFO MAX_HASH_SIZE 26\n");
}

TEST(EngineProcess, ClosedOutputPipeIsNotFatal) {
  // The manager stops reading: writes fail, the engine still leaves cleanly on END.
  auto dir = testing::scratch_directory("pipe");
  std::string command = "cd '" + dir.string() + "' && printf 'about\\nfoo\\nend\\n' | timeout 10 '" +
                        KORVEL_ENGINE_PATH + "' | true";
  // The dollar is escaped for the outer shell, so that bash reads PIPESTATUS: the engine's status.
  int raw = std::system(("bash -c \"" + command + "; exit \\${PIPESTATUS[1]}\"").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);  // neither killed by the time limit nor failed
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// What one game teaches the database is there in the next process, under its mirror images too.
TEST(EngineProcess, DatabaseLearnsFromSearchesAndKeepsThePathsCase) {
  auto dir = testing::scratch_directory("database");
  // "ponder" waits for the search to end, and then ponders until "about" stops it; the input
  // ends after that. No END: an END (or the end of input) waiting behind a PONDER stops the
  // running search at once, and a search stopped that early records nothing.
  auto first = run_engine_process(
      "start 15\ninfo usedatabase 1\nyxsetdatabase\nMixed.Case.db\ninfo max_depth 5\nturn 7,7\nponder 0,0\nabout\n", "",
      dir);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(std::filesystem::exists(dir / "Mixed.Case.db"));

  auto second = run_engine_process("start 15\ninfo usedatabase 1\nyxquerydatabaseall\n7,7\ndone\nend\n",
                                   "database Mixed.Case.db", dir);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(second.out.starts_with("OK\nMESSAGE DATABASE REFRESH\nMESSAGE DATABASE ")) << second.out;
  EXPECT_TRUE(second.out.ends_with("MESSAGE DATABASE DONE\n"));
}

}  // namespace
}  // namespace korvel
