#pragma once

// Shared by the fuzz targets: the engine's one-time set-up, a private scratch directory and an
// output sink that drops what it is given.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

#include "frame/command_line.h"
#include "frame/random.h"
#include "frame/startup.h"
#include "protocol/line_io.h"

namespace korvel::fuzz {

// The fuzzer's own directory under the system's temp directory, created on first use. Several
// fuzzer processes may run side by side, so the process id is part of the name.
inline const std::filesystem::path& scratch_directory() {
  static const std::filesystem::path dir = [] {
    auto path = std::filesystem::temp_directory_path() / ("korvel_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_directory(), ignored);
    });
    return path;
  }();
  return dir;
}

// A database file with the backup and temporary files its saves leave beside it.
// The database file and everything the engine keeps beside it (backup, lock, temporary files,
// copies of damaged files): all of them start with the file's name.
inline void remove_database_files(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  std::error_code ignored;
  std::vector<std::filesystem::path> doomed;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ignored))
    if (entry.path().filename().string().starts_with(name)) doomed.push_back(entry.path());
  for (const auto& each : doomed) std::filesystem::remove(each, ignored);
}

inline void initialize_engine_once() {
  static const bool done = [] {
    initialize_engine(StartupOptions{});
    // A fixed seed keeps a crashing input reproducible (the swap-2 opening draws from it).
    engine_random().seed(0);
    return true;
  }();
  (void)done;
}

// Every line must still be formed completely; its text is not kept.
class DiscardSink final : public OutputSink {
 public:
  void send_line(std::string_view) override {}
};

}  // namespace korvel::fuzz
