#pragma once

// A relaxed atomic load of a plain field that other threads may write at the same moment (the
// hash table's shared entries). std::atomic_ref where the C++ library has it; the compiler's
// builtin, which the same compilers provide, where it does not (the C++ library of the
// WebAssembly build lacks atomic_ref).

#include <atomic>
#include <type_traits>

namespace korvel::platform {

template <typename T>
T relaxed_load(const T& field) {
  static_assert(std::is_trivially_copyable_v<T>);
#if defined(__cpp_lib_atomic_ref)
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
#else
  T value;
  __atomic_load(&field, &value, __ATOMIC_RELAXED);
  return value;
#endif
}

}  // namespace korvel::platform
