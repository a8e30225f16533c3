#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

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

#ifdef __linux__
// The VmFlags line of the mapping that holds `address`, from /proc/self/smaps.
std::string mapping_flags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto wanted = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= wanted && wanted < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

TEST(LargePageAdvice, CoversTheWholeLargePagesInsideTheBlockOnly) {
  const std::uint64_t page = acquire_large_pages();
  if (page == 0) GTEST_SKIP() << "no transparent huge pages here";
  const std::size_t bytes = 4 * page;
  std::unique_ptr<char[]> block(new char[bytes + page]);
  // An unaligned start: the stretch before the first page boundary must stay as it is.
  char* start = block.get() + (reinterpret_cast<std::uintptr_t>(block.get()) % page == 0 ? 64 : 0);
  advise_large_pages(start, bytes);
  char* first_boundary = start + (page - reinterpret_cast<std::uintptr_t>(start) % page);
  EXPECT_NE(mapping_flags(first_boundary).find(" hg"), std::string::npos) << mapping_flags(first_boundary);
  EXPECT_EQ(mapping_flags(start).find(" hg"), std::string::npos) << mapping_flags(start);
  advise_large_pages(nullptr, 0);  // nothing inside: no request
}
#endif

}  // namespace
}  // namespace korvel::platform
