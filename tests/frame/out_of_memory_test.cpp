/*
 * Checks that a failed allocation ends the process with the agreed exit status and message once
 * the handler is installed.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "frame/startup.h"

// GCC announces AddressSanitizer with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KORVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_ADDRESS_SANITIZER 1
#endif
#endif

namespace korvel {
namespace {

TEST(OutOfMemory, AllocationFailureExitsWithFailureStatusAndOneStderrLine) {
#if defined(KORVEL_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer's allocator reports an oversized request itself";
#endif
  // The body runs in a child process, so the handler does not stay installed here. Half the
  // ptrdiff_t range is within the vector's own length limit, so the allocation itself fails.
  EXPECT_EXIT(
      {
        install_out_of_memory_handler();
        std::vector<char> huge;
        huge.reserve(std::numeric_limits<std::ptrdiff_t>::max() / 2);
      },
      ::testing::ExitedWithCode(kOutOfMemoryExitStatus), "^korvel: out of memory\n$");
}

}  // namespace
}  // namespace korvel
