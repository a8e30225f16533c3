// BENCH end to end: the report's shape and the node-count signature of the search.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <utility>

#include "support/run_engine.h"

namespace korvel {
namespace {

// Total nodes of BENCH (depth 16, one thread, default hash), one for each rule and evaluation. The
// search's signatures: a change that moves one on purpose updates it here in the same commit and
// says why. The learned evaluation's counts follow its compiled tables: a new fit moves them.
struct Signature {
  const char* words;
  std::uint64_t nodes;
};
void check_report(const char* words, std::uint64_t signature);

constexpr Signature kBenchSignatures[] = {
    {"bench", 9650385},
    {"BENCH RULE 1", 8735811},
    {"BENCH RULE 4", 10998827},
    {"BENCH EVALUATION 1", 8942970},
    {"BENCH EVALUATION 1 RULE 1", 10797914},
    {"BENCH EVALUATION 1 RULE 4", 9183021},
};

TEST(Benchmark, ReportShapeAndSignature) {
  for (const Signature& signature : kBenchSignatures) {
    SCOPED_TRACE(signature.words);
    check_report(signature.words, signature.nodes);
  }
}

TEST(Benchmark, AnUnsupportedSettingIsAnErrorLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"BENCH RULE 8", "ERROR rule 8 is not supported (0 freestyle, 1 standard, 4 renju)\n"},
      {"BENCH EVALUATION 2 RULE 1", "ERROR evaluation 2 is not supported (0 classic, 1 learned)\n"},
      {"BENCH EVALUATION 4294967297", "ERROR evaluation 2147483647 is not supported (0 classic, 1 learned)\n"},
  };
  for (const auto& [words, error] : cases) {
    auto run = testing::run_engine_process("", words, {}, 30);
    EXPECT_EQ(run.status, 2) << words;
    EXPECT_EQ(run.out, error) << words;
  }
}

void check_report(const char* words, std::uint64_t signature) {
  auto run = testing::run_engine_process("", words, {}, 300);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream out(run.out);
  std::string line;
  for (int i = 1; i <= 39; ++i) {
    ASSERT_TRUE(std::getline(out, line));
    EXPECT_EQ(line, "Position: " + std::to_string(i) + "/39");
  }
  ASSERT_TRUE(std::getline(out, line));
  std::smatch match;
  ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(Time \(ms\) (\d+) Nodes (\d+) nps (\d+))"))) << line;
  const std::uint64_t elapsed = std::stoull(match[1]), nodes = std::stoull(match[2]), nps = std::stoull(match[3]);
  EXPECT_GE(elapsed, 1u);
  EXPECT_EQ(nps, nodes * 1000 / elapsed);
  EXPECT_EQ(nodes, signature) << "the search visits other nodes than before";
  EXPECT_FALSE(std::getline(out, line));
}

TEST(Benchmark, BenchIgnoresTheProtocolAndTheDatabase) {
  auto dir = testing::scratch_directory("bench_db");
  auto run = testing::run_engine_process("about\n", "BENCH PONDERING DATABASE games.db", dir, 300);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("name="), std::string::npos);  // stdin is never read
  EXPECT_FALSE(std::filesystem::exists(dir / "games.db"));
}

}  // namespace
}  // namespace korvel
