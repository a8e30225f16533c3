#include <gtest/gtest.h>

#include <limits>

#include "platform/memory.h"

namespace korvel::platform {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

TEST(MemoryLimit, AvailableMemoryFromMeminfo) {
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"MemTotal:       24000000 kB\nMemFree:         1000000 kB\nMemAvailable:   21415920 kB\n", 21415920ull * 1024},
      {"MemAvailable: 0 kB\n", 0},
      {"MemTotal: 1000 kB\n", kNoLimit},  // an old kernel without the estimate
      {"MemAvailable: kB\n", kNoLimit},
      {"", kNoLimit},
      {"MemAvailable: 99999999999999999999 kB\n", kNoLimit},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(meminfo_available_bytes(text), bytes) << text;
}

TEST(MemoryLimit, CgroupHeadroomIsTheLimitLessTheUsage) {
  struct Case {
    const char* limit;
    const char* usage;
    std::uint64_t headroom;
  };
  const Case cases[] = {
      {"1073741824\n", "268435456\n", 805306368},  // v2 or v1 with a limit
      {"max\n", "268435456\n", kNoLimit},          // v2 without a limit
      {"9223372036854771712\n", "3541585920\n", 9223372036854771712ull - 3541585920ull},  // v1 without one
      {"100\n", "200\n", 0},                       // over the limit already
      {"", "5\n", kNoLimit},
  };
  for (const Case& c : cases) EXPECT_EQ(cgroup_headroom_bytes(c.limit, c.usage), c.headroom) << c.limit << c.usage;
}

TEST(MemoryLimit, NeverMoreThanThisMachineHas) {
  const std::uint64_t limit = memory_request_limit();
  EXPECT_GT(limit, 0u);
  EXPECT_LT(limit, kNoLimit);  // Linux always reports its physical memory
}

}  // namespace
}  // namespace korvel::platform
