#include "platform/system_object.h"

#include <new>

// The leak checker does not look inside memory the process maps itself, so heap objects that
// only these blocks point to (a thread's handle, its root moves) would be reported as leaked.
// Under the sanitizers each block is made a root region that the checker scans.
#if defined(__SANITIZE_ADDRESS__)
#define KORVEL_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KORVEL_LEAK_CHECKER 1
#endif
#endif
#ifdef KORVEL_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace korvel::platform {

MemoryBlock allocate_object_block(std::size_t bytes) {
  for (;;) {
    const MemoryBlock block = allocate_large_block(bytes, false);
    if (block.address != nullptr) {
#ifdef KORVEL_LEAK_CHECKER
      __lsan_register_root_region(block.address, block.bytes);
#endif
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void release_object_block(MemoryBlock block) {
#ifdef KORVEL_LEAK_CHECKER
  if (block.address != nullptr) __lsan_unregister_root_region(block.address, block.bytes);
#endif
  release_large_block(block);
}

}  // namespace korvel::platform
