/*
 * Checks what Logger::init does to the working directory and to the level and directory text it
 * stores. Each test runs in its own scratch directory, because the default log path is relative.
 */
#include "frame/logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Runs the body inside a fresh empty working directory and restores the old one afterwards.
class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("korvel_logger_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run may have left a directory of the same name, and its log entry would falsify
    // the result.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The process must leave the directory before it is removed.
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  fs::path previous_, dir_;
};

TEST_F(ScratchDirectory, InitCreatesTheLogDirectory) {
  Logger::init(Logger::INFO);
  EXPECT_TRUE(fs::is_directory("log"));
  EXPECT_EQ(Logger::level(), Logger::INFO);
}

TEST_F(ScratchDirectory, AFileNamedLogIsLeftAlone) {
  { std::ofstream("log") << "keep me"; }
  Logger::init(Logger::WARN);
  ASSERT_TRUE(fs::is_regular_file("log"));
  std::ifstream in("log");
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
  EXPECT_EQ(Logger::level(), Logger::WARN);
}

TEST_F(ScratchDirectory, LongDirectoryTextIsCutTo127Characters) {
  std::string longer(300, 'd');
  Logger::init(Logger::INFO, longer.c_str());
  EXPECT_EQ(std::string(Logger::directory()), longer.substr(0, 127));
  // The directory text is static and outlives this test, so the usual one is put back for later
  // tests.
  Logger::init(Logger::INFO, "./log/");
}

}  // namespace
}  // namespace korvel
