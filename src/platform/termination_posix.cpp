#include "platform/termination.h"

#include <array>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace korvel::platform {

namespace {

constexpr std::array kTerminationSignals = {SIGTERM, SIGINT, SIGHUP};

// The default action, as if the signal had never been blocked: the process ends by it.
[[noreturn]] void end_by_signal(int number) {
  std::signal(number, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, number);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  std::raise(number);
  std::_Exit(128 + number);  // only if the signal did not end the process
}

void listen(sigset_t signals) {
  for (;;) {
    int number = 0;
    if (sigwait(&signals, &number) != 0) return;  // only for a set the system does not take
    if (!handle_termination_request()) end_by_signal(number);
  }
}

}  // namespace

void watch_termination_requests() {
  sigset_t signals;
  sigemptyset(&signals);
  bool any = false;
  for (const int number : kTerminationSignals) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&signals, number);
    any = true;
  }
  if (!any) return;
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(listen, signals).detach();
}

}  // namespace korvel::platform
