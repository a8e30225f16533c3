// LD_PRELOAD shim for the database fault tests: pauses rename() when it is about to replace one
// chosen file, so that a test can kill the engine between the backup and the replacement.
//   KORVEL_PAUSE_RENAME_TO  the destination path to pause on (as the engine passes it)
//   KORVEL_PAUSE_MS         how long to pause (default 3000)
// While paused it has written "PAUSED\n" to standard error.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int kDefaultPauseMs = 3000;
using RenameFunction = int (*)(const char*, const char*);
}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto real = reinterpret_cast<RenameFunction>(dlsym(RTLD_NEXT, "rename"));
  const char* watched = std::getenv("KORVEL_PAUSE_RENAME_TO");
  if (watched != nullptr && to != nullptr && std::strcmp(watched, to) == 0) {
    const char* pause = std::getenv("KORVEL_PAUSE_MS");
    static const char kMark[] = "PAUSED\n";
    (void)!write(STDERR_FILENO, kMark, sizeof kMark - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause != nullptr ? std::atoi(pause) : kDefaultPauseMs));
  }
  return real(from, to);
}
