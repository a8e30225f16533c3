// The handler of termination requests, the same on every system.
#include "platform/termination.h"

#include <mutex>

namespace korvel::platform {

namespace {

struct Handler {
  std::mutex mutex;
  std::function<void()> run;
};

// Never destroyed: a request may arrive while the process runs its exit handlers.
Handler& handler() {
  static Handler* const instance = new Handler;
  return *instance;
}

}  // namespace

void on_termination_request(std::function<void()> run) {
  const std::lock_guard lock(handler().mutex);
  handler().run = std::move(run);
}

bool handle_termination_request() {
  std::function<void()> run;
  {
    const std::lock_guard lock(handler().mutex);
    run = handler().run;
  }
  if (!run) return false;
  run();
  return true;
}

}  // namespace korvel::platform
