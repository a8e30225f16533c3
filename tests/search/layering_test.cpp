// The search hands its reports to a listener and knows nothing of the protocol that prints them:
// no file of the search may include a protocol header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvel {
namespace {

TEST(Layering, SearchIncludesNothingFromTheProtocol) {
  const std::filesystem::path search_dir =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "src" / "search";
  ASSERT_TRUE(std::filesystem::is_directory(search_dir)) << search_dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(search_dir)) {
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const bool includes = line.find("#include") != std::string::npos;
      EXPECT_FALSE(includes && line.find("protocol/") != std::string::npos)
          << entry.path().filename().string() << ":" << number << ": " << line;
    }
    ++files;
  }
  EXPECT_GT(files, 10);  // the folder was really read
}

}  // namespace
}  // namespace korvel
