#pragma once

// Runs the built engine as a child process, the way a manager does: bytes in on stdin, stdout
// and the exit status back. POSIX shell based; the tests run on Linux.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace korvel::testing {

struct EngineRun {
  int status = -1;  // exit status; 124 when the time limit killed it
  std::string out;
  std::string err;
  double seconds = 0;
};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The scratch directories of this test process, removed when it ends so that repeated test runs
// leave nothing behind in the temp directory. KORVEL_KEEP_SCRATCH=1 keeps them for a look after a
// failure.
class ScratchDirectories {
 public:
  void add(const std::filesystem::path& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    dirs_.push_back(dir);
  }
  ~ScratchDirectories() {
    if (std::getenv("KORVEL_KEEP_SCRATCH") != nullptr) return;
    std::error_code ignored;
    for (const auto& dir : dirs_) std::filesystem::remove_all(dir, ignored);
  }

 private:
  std::mutex mutex_;
  std::vector<std::filesystem::path> dirs_;
};

// A fresh empty directory under the system's temp directory.
inline std::filesystem::path scratch_directory(const std::string& tag) {
  static std::atomic<int> counter{0};
  static ScratchDirectories created;
  auto dir = std::filesystem::temp_directory_path() /
             ("korvel_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  created.add(dir);
  return dir;
}

// `input` goes to stdin byte for byte; `args` are appended to the command line unquoted.
inline EngineRun run_engine_process(const std::string& input, const std::string& args = "",
                                    const std::filesystem::path& workdir = {}, int time_limit_s = 30) {
  auto dir = workdir.empty() ? scratch_directory("run") : workdir;
  auto in = dir / "stdin.bin", out = dir / "stdout.txt", err = dir / "stderr.txt";
  {
    std::ofstream file(in, std::ios::binary);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  std::string command = "cd '" + dir.string() + "' && timeout " + std::to_string(time_limit_s) + " '" +
                        KORVEL_ENGINE_PATH + "' " + args + " < '" + in.string() + "' > '" + out.string() +
                        "' 2> '" + err.string() + "'";
  auto start = std::chrono::steady_clock::now();
  int raw = std::system(command.c_str());
  EngineRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

}  // namespace korvel::testing
