#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "frame/startup.h"

namespace korvel {
namespace {

TEST(OutOfMemory, AllocationFailureExitsWithFailureStatusAndOneStderrLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator reports an oversized request itself";
#endif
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
