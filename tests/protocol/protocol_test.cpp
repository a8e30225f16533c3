#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "search/thread.h"
#include "support/engine_environment.h"

namespace korvel {
namespace {

// Drives a Protocol in-process: the script is its whole input, the lines it printed come back.
std::vector<std::string> run_script(const std::string& script) {
  CaptureSink sink;
  {
    Protocol protocol(20, make_string_source(script), sink);
    protocol.run();
  }
  return sink.lines();
}

using Lines = std::vector<std::string>;

TEST(Protocol, AboutNamesTheEngineAndItsRevision) {
  Lines lines = run_script("about\nEND\n");
  ASSERT_EQ(lines.size(), 1u);
  std::regex about(R"(name="Korvel", version="1\.0\.5-master-[0-9a-f]{8}", build="Brisk", )"
                   R"(variant="FreeStyle", author="[^"]+", country="[A-Z]{2}")");
  EXPECT_TRUE(std::regex_match(lines[0], about)) << lines[0];
}

TEST(Protocol, RepliesOfTheSpineCommands) {
  struct Case {
    std::string script;
    Lines expected;
  };
  const Case cases[] = {
      {"foo bar\nEND\n", {"UNKNOWN FOO BAR"}},
      {"\nEND\n", {"UNKNOWN "}},
      {"   \t \r\nEND\n", {"UNKNOWN "}},
      {"yxshowinfo  \r\n", {"MESSAGE INFO MAX_THREAD_NUM 64", "MESSAGE INFO MAX_HASH_SIZE 26"}},
      {"startx 15\nend\n", {"UNKNOWN STARTX 15"}},
      {"eval\nparams 1\ninfo\nyxswap2step2\nEND\n", {}},
      {"END\nfoo\n", {}},                   // nothing is read after END
      {"foo", {"UNKNOWN FOO"}},             // last line without line feed, no END: exits on its own
      {"", {}},
      // A lone CR ends a line: what follows it is never part of an echo.
      {"foo\r5,5\nEND\n", {"UNKNOWN FOO", "UNKNOWN 5,5"}},
      {"foo\r\r\nEND\n", {"UNKNOWN FOO", "UNKNOWN "}},
      // Echoed control bytes, DEL and bytes above 0x7e come back as '?'.
      {std::string("a\0b\x1b[2J\x7f\xff\nEND\n", 13), {"UNKNOWN A?B?[2J??"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run_script(c.script), c.expected) << c.script;
}

TEST(Protocol, LinesEndAtLfCrLfOrLoneCrWhereverTheReadsSplitThem) {
  const std::string input = "a\r\nb\rc\n\r\nd\r";
  const Lines expected{"a", "b", "c", "", "d"};
  for (std::size_t chunk : {input.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    ByteLineSplitter splitter;
    Lines lines;
    std::string line;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
      splitter.feed(input.data() + at, std::min(chunk, input.size() - at));
      while (splitter.take_line(line)) lines.push_back(line);
    }
    while (auto rest = splitter.finish()) lines.push_back(*rest);
    EXPECT_EQ(lines, expected) << "chunk " << chunk;
  }
}

TEST(Protocol, EndOfInputEndsTheLoopLikeEnd) {
  CaptureSink sink;
  Protocol protocol(20, make_string_source("foo\n"), sink);
  protocol.run();  // must return by itself
  EXPECT_FALSE(protocol.ponder_allowed);
  EXPECT_EQ(sink.lines(), Lines{"UNKNOWN FOO"});
}

TEST(Protocol, PushInputUpperCasesSplitsAndTrims) {
  CaptureSink sink;
  Protocol protocol(20, make_string_source(""), sink);
  protocol.push_input("foo \n bar\r\nend");
  EXPECT_EQ(protocol.next_line(), "FOO");
  EXPECT_EQ(protocol.next_line(), "BAR");
  EXPECT_EQ(protocol.next_line(), "END");
  EXPECT_EQ(protocol.next_line(), std::nullopt);  // input ended, queue drained: sticky
  EXPECT_EQ(protocol.next_line(), std::nullopt);
}

// Fed by its caller (the browser's worker): no reader, the lines pushed so far are handled and the
// loop returns for more instead of taking an empty queue for the end of input; END still ends it.
TEST(Protocol, ACallerFedProtocolHandlesWhatIsQueuedAndWaitsForMore) {
  CaptureSink sink;
  Protocol protocol(20, nullptr, sink);
  EXPECT_TRUE(protocol.run_available());  // nothing yet
  protocol.push_input("START 15\nfoo");
  EXPECT_TRUE(protocol.run_available());
  EXPECT_EQ(sink.lines(), (Lines{"OK", "UNKNOWN FOO"}));
  // A block split over two pushes is read whole once its end has come.
  protocol.push_input("YXBOARD\n7,7,1");
  protocol.push_input("DONE\nabout");
  EXPECT_TRUE(protocol.run_available());
  EXPECT_NE(protocol.board().stone(make_point(7, 7)), 0);
  EXPECT_EQ(sink.lines().size(), 3u);  // ABOUT's line
  protocol.push_input("END\nabout");
  EXPECT_FALSE(protocol.run_available());
  EXPECT_EQ(sink.lines().size(), 3u);
}

// After its move the engine queues its own PONDER; when the manager's block lines arrive after it
// (a GUI querying the database during the search), the PONDER must not end up inside the block.
TEST(Protocol, TheEnginesOwnCommandsWaitUntilABlockHasBeenRead) {
  CaptureSink sink;
  Protocol protocol(20, make_string_source(""), sink);
  protocol.push_input("ponder 7,8", /*from_engine=*/true);
  protocol.push_input("7,8\ndone\nabout");
  EXPECT_TRUE(protocol.dispatch("YXQUERYDATABASEALL"));
  EXPECT_EQ(sink.lines(), Lines{});  // no "x,y or DONE expected" error
  EXPECT_EQ(protocol.query_moves.size(), 1u);
  EXPECT_EQ(protocol.next_line(), "PONDER 7,8");  // then the rest, in order
  EXPECT_EQ(protocol.next_line(), "ABOUT");
  EXPECT_EQ(protocol.next_line(), std::nullopt);
}

TEST(Protocol, ReaderStopsAfterExactlyEnd) {
  CaptureSink sink;
  Protocol stops(20, make_string_source("END\nfoo\n"), sink);
  EXPECT_EQ(stops.next_line(), "END");
  EXPECT_EQ(stops.next_line(), std::nullopt);

  // Compared before trimming: "END " keeps the reader going, yet is dispatched as END.
  Protocol goes_on(20, make_string_source("end \nfoo\n"), sink);
  EXPECT_EQ(goes_on.next_line(), "END");
  EXPECT_EQ(goes_on.next_line(), "FOO");
  EXPECT_FALSE(goes_on.dispatch("END"));
}

TEST(Protocol, DuringASearchOnlyFourCommandsAreAdmitted) {
  CaptureSink sink;
  Protocol protocol(20, make_string_source(""), sink);
  protocol.searching = true;
  EXPECT_TRUE(protocol.dispatch("info timeout_turn 10"));
  EXPECT_TRUE(protocol.dispatch("hello\x1b"));
  EXPECT_TRUE(protocol.dispatch("yxstop"));
  EXPECT_EQ(sink.lines(), (Lines{"MESSAGE : BAD COMMAND INFO TIMEOUT_TURN 10 IN SEARCH MODE",
                                 "MESSAGE : BAD COMMAND HELLO? IN SEARCH MODE"}));
  EXPECT_FALSE(protocol.dispatch("end"));
  protocol.searching = false;
}

TEST(Protocol, LinesFromTwoThreadsNeverMerge) {
  CaptureSink sink;
  Protocol protocol(20, make_string_source(""), sink);
  constexpr int kLines = 2000;
  std::thread other([&] {
    for (int i = 0; i < kLines; ++i) protocol.send("MESSAGE from search ", i);
  });
  for (int i = 0; i < kLines; ++i) protocol.send("OK ", i);
  other.join();
  Lines lines = sink.lines();
  ASSERT_EQ(lines.size(), 2u * kLines);
  for (const auto& line : lines) EXPECT_TRUE(line.starts_with("OK ") || line.starts_with("MESSAGE from search "));
}

}  // namespace
}  // namespace korvel
