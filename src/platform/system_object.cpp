#include "platform/system_object.h"

#include <new>

namespace korvel::platform {

MemoryBlock allocate_object_block(std::size_t bytes) {
  for (;;) {
    const MemoryBlock block = allocate_large_block(bytes, false);
    if (block.address != nullptr) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace korvel::platform
