#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace korvel::platform {

// An OS thread with a stack of a chosen size. The search recurses up to ply 128 with move lists
// in every frame, more than the 1 MiB that Windows gives a thread by default.
class NativeThread {
 public:
  NativeThread(std::function<void()> body, std::size_t stack_bytes);
  ~NativeThread();  // joins
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;

  struct Handle;

 private:
  std::unique_ptr<Handle> handle_;
};

}  // namespace korvel::platform
