#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/memory.h"

// Large objects that live in memory of their own straight from the operating system rather than
// on the C++ heap: the search threads' boards and statistics. The heap keeps what it is given
// back for later requests, so a process that once ran many threads would stay that large after
// running fewer; a block of its own goes back to the system the moment its object is destroyed.
namespace korvel::platform {

// Zero-filled, page-aligned memory on ordinary pages for one object. When the system refuses, it
// does what operator new does: calls the new-handler and tries again, or throws std::bad_alloc
// when there is none.
MemoryBlock allocate_object_block(std::size_t bytes);
// Gives a block from allocate_object_block back.
void release_object_block(MemoryBlock block);

// Destroys the object and gives its block back. Converts from the deleter of a derived class, so
// that a base pointer (with a virtual destructor) may own a derived object.
template <typename T>
class SystemDelete {
 public:
  SystemDelete() = default;
  explicit SystemDelete(MemoryBlock block) : block_(block) {}
  template <typename Derived>
    requires std::is_convertible_v<Derived*, T*>
  SystemDelete(const SystemDelete<Derived>& other) : block_(other.block()) {}

  void operator()(T* object) const {
    object->~T();
    release_object_block(block_);
  }
  MemoryBlock block() const { return block_; }

 private:
  MemoryBlock block_{};
};

template <typename T>
using SystemPtr = std::unique_ptr<T, SystemDelete<T>>;

// Builds an object in a block of its own: `construct(address)` places it there and returns it
// (a class with a private constructor passes a function of its own).
template <typename T, typename Construct>
SystemPtr<T> make_system_object_with(Construct construct) {
  static_assert(alignof(T) <= 4096, "a block is only page-aligned");
  const MemoryBlock block = allocate_object_block(sizeof(T));
  T* object = nullptr;
  try {
    object = construct(block.address);
  } catch (...) {
    release_object_block(block);
    throw;
  }
  return SystemPtr<T>(object, SystemDelete<T>(block));
}

// Default-initialized, as `new T` would leave it: the block's pages are not touched, so that
// large-page advice can still follow.
template <typename T, typename... Args>
SystemPtr<T> make_system_object(Args&&... args) {
  return make_system_object_with<T>([&](void* address) {
    if constexpr (sizeof...(Args) == 0) {
      return new (address) T;
    } else {
      return new (address) T(std::forward<Args>(args)...);
    }
  });
}

}  // namespace korvel::platform
