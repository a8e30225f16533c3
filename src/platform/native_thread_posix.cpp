/*
 * Runs a caller's function on a pthread with a chosen stack size, from construction until the
 * destructor has joined it.
 */
#include "platform/native_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/console.h"

namespace korvel::platform {

struct NativeThread::Handle {
  pthread_t thread{};
  std::function<void()> body;
};

namespace {

void* run_body(void* argument) {
  static_cast<NativeThread::Handle*>(argument)->body();
  return nullptr;
}

[[noreturn]] void fail(const char* what) {
  char line[128];
  int length = std::snprintf(line, sizeof line, "korvel: cannot start a thread (%s)\n", what);
  write_stderr(line, static_cast<std::size_t>(length));
  std::abort();
}

}  // namespace

NativeThread::NativeThread(std::function<void()> body, std::size_t stack_bytes) : handle_(new Handle) {
  // Stored before pthread_create, because the new thread may call it at once.
  handle_->body = std::move(body);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) fail("attributes");
  pthread_attr_setstacksize(&attributes, stack_bytes);
  int error = pthread_create(&handle_->thread, &attributes, run_body, handle_.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) fail("create");
}

// handle_ is freed only after this join, so the thread can use its Handle until the body returns.
NativeThread::~NativeThread() { pthread_join(handle_->thread, nullptr); }

}  // namespace korvel::platform
