/*
 * Runs a caller's function on a Win32 thread, started by the constructor and waited for by the
 * destructor.
 */
#include "platform/native_thread.h"

#include <windows.h>

#include <cstdlib>

#include "platform/console.h"

namespace korvel::platform {

struct NativeThread::Handle {
  HANDLE thread = nullptr;
  std::function<void()> body;
};

namespace {

DWORD WINAPI run_body(LPVOID argument) {
  static_cast<NativeThread::Handle*>(argument)->body();
  return 0;
}

}  // namespace

NativeThread::NativeThread(std::function<void()> body, std::size_t stack_bytes) : handle_(new Handle) {
  handle_->body = std::move(body);
  // The flag makes stack_bytes the reserved size; without it the value would set the initially
  // committed size instead.
  handle_->thread =
      CreateThread(nullptr, stack_bytes, run_body, handle_.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle_->thread == nullptr) {
    constexpr char kMessage[] = "korvel: cannot start a thread\n";
    // The size leaves out the terminating zero.
    write_stderr(kMessage, sizeof kMessage - 1);
    std::abort();
  }
}

NativeThread::~NativeThread() {
  WaitForSingleObject(handle_->thread, INFINITE);
  CloseHandle(handle_->thread);
}

}  // namespace korvel::platform
