#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/run_engine.h"

namespace korvel::platform {
namespace {

namespace fs = std::filesystem;

// The last line of defence, for a path swapped after the database looked at it: a FIFO is not
// waited on, and neither a FIFO nor a folder is replaced or copied.
TEST(FileSystem, OnlyRegularFilesAreOpenedReplacedOrCopied) {
  const fs::path dir = testing::scratch_directory("file_system");
  const fs::path fifo = dir / "fifo", folder = dir / "folder", file = dir / "file", spare = dir / "spare";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(folder);
  std::ofstream(file) << "data";
  std::ofstream(spare) << "new";

  std::string error;
  std::future<bool> opened = std::async(std::launch::async, [&] {
    File reader;
    std::string reason;
    return reader.open_read(fifo, reason);
  });
  if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "opening a FIFO waits for a writer";
    while (opened.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the waiting open go
      if (fd >= 0) ::close(fd);
    }
  }
  EXPECT_FALSE(opened.get());

  for (const fs::path& special : {fifo, folder}) {
    SCOPED_TRACE(special.filename().string());
    const fs::file_type type = fs::status(special).type();
    EXPECT_FALSE(replace_file(spare, special, error));
    EXPECT_NE(error.find("not a"), std::string::npos) << error;
    EXPECT_EQ(fs::status(special).type(), type);
    EXPECT_FALSE(link_or_copy(special, dir / "copy", error));
    EXPECT_FALSE(fs::exists(dir / "copy"));
  }
  EXPECT_TRUE(replace_file(spare, file, error)) << error;  // the ordinary case still works
}

}  // namespace
}  // namespace korvel::platform
