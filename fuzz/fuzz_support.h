#pragma once

// Shared by the fuzz targets: the engine's one-time set-up, a private scratch directory and an
// output sink that drops what it is given.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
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
inline void remove_database_files(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", ".bak", ".tmp"}) std::filesystem::remove(path + suffix, ignored);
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
