#include "platform/memory.h"
#include "platform/threads.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <cstring>
#include <thread>

#include <fstream>
#include <limits>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvel::platform {

namespace {

// Where Linux reports the size of a transparent huge page (the PMD mapping size).
constexpr char kHugePageSizeFile[] = "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size";

void* map_anonymous(std::size_t bytes) {
  void* address = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

// Maps `bytes` (a multiple of `page`) at an address aligned to `page`: the kernel only backs
// aligned stretches with huge pages. One extra page is mapped and the unaligned ends unmapped.
MemoryBlock map_aligned(std::size_t bytes, std::size_t page) {
  if (bytes > std::numeric_limits<std::size_t>::max() - page) return {};
  char* raw = static_cast<char*>(map_anonymous(bytes + page));
  if (raw == nullptr) return {};
  const auto raw_address = reinterpret_cast<std::uintptr_t>(raw);
  const std::size_t head = (page - raw_address % page) % page;
  const std::size_t tail = page - head;
  if (head > 0) ::munmap(raw, head);
  if (tail > 0) ::munmap(raw + head + bytes, tail);
  return {raw + head, bytes};
}

}  // namespace

std::uint64_t acquire_large_pages() {
#ifdef MADV_HUGEPAGE
  std::ifstream file(kHugePageSizeFile);
  std::uint64_t page = 0;
  if (file >> page && page > 0 && (page & (page - 1)) == 0) return page;
#endif
  return 0;
}

MemoryBlock allocate_large_block(std::size_t bytes, bool large_pages) {
  if (bytes == 0) return {};
  const std::uint64_t page = large_pages ? acquire_large_pages() : 0;
  if (page > 0 && bytes >= page) {
    const std::size_t rounded = (bytes + page - 1) / page * page;
    MemoryBlock block = map_aligned(rounded, page);
    if (block.address != nullptr) {
      block.large_pages = true;
#ifdef MADV_HUGEPAGE
      // Only a request: a kernel that declines still gives ordinary pages.
      ::madvise(block.address, block.bytes, MADV_HUGEPAGE);
#endif
      return block;
    }
  }
  void* address = map_anonymous(bytes);
  if (address == nullptr) return {};
  return {address, bytes, false};
}

void advise_large_pages(void* address, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const std::uint64_t page = acquire_large_pages();
  if (page == 0) return;
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = (start + bytes) / page * page;
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)address;
  (void)bytes;
#endif
}

// Each huge page is zeroed inside the fault that first touches it, with the process's memory map
// locked: a commit in the background would stall the searching threads on their own faults.
bool large_pages_in_background() { return false; }

namespace {

[[maybe_unused]] constexpr int kBackgroundNice = 19;
constexpr std::size_t kCommitChunk = std::size_t{2} << 20;  // one huge page

}  // namespace

void commit_now(MemoryBlock block) {
  if (block.address != nullptr) std::memset(block.address, 0, block.bytes);
}

std::shared_ptr<BackgroundCommit> BackgroundCommit::start(MemoryBlock block) {
  auto commit = std::make_shared<BackgroundCommit>(block);
  if constexpr (kHasThreads)
    std::thread([commit] { commit->run(); }).detach();
  else
    commit->run();  // no thread to hand it to: the table is ready when this returns
  return commit;
}

void BackgroundCommit::run() {
  // Lowest priority for this thread alone (Linux gives threads their own nice value; systems
  // without thread ids of their own, such as the WebAssembly build's, keep the priority).
#ifdef SYS_gettid
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kBackgroundNice);
#endif
  auto* base = static_cast<char*>(block_.address);
  for (std::size_t offset = 0; offset < block_.bytes; offset += kCommitChunk) {
    {
      std::lock_guard lock(mutex_);
      if (abandoned_) break;
    }
    std::memset(base + offset, 0, std::min(kCommitChunk, block_.bytes - offset));
  }
  std::lock_guard lock(mutex_);
  if (abandoned_) release_large_block(block_);
  done_.store(true, std::memory_order_release);
}

void BackgroundCommit::abandon() {
  std::lock_guard lock(mutex_);
  if (done()) {
    release_large_block(block_);
  } else {
    abandoned_ = true;
  }
}

void release_large_block(MemoryBlock block) {
  if (block.address != nullptr) ::munmap(block.address, block.bytes);
}

namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kBytesPerKiB = 1024;
constexpr char kMeminfoFile[] = "/proc/meminfo";
constexpr char kOwnCgroupsFile[] = "/proc/self/cgroup";
constexpr char kCgroupRoot[] = "/sys/fs/cgroup";

std::string read_text(const std::string& path) {
  std::ifstream file(path);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The decimal number at the start of `text` (after blanks); false when there is none.
bool leading_number(std::string_view text, std::uint64_t& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end != text.data();
}

// The least headroom of the memory cgroups the process is in, v2 and v1, looked up both at the
// path /proc/self/cgroup names and at the root of the mount (where a container sees its own).
std::uint64_t cgroup_headroom() {
  std::uint64_t headroom = kNoLimit;
  auto consider = [&headroom](const std::string& dir, const char* limit_name, const char* usage_name) {
    const std::string limit = read_text(dir + "/" + limit_name);
    const std::string usage = read_text(dir + "/" + usage_name);
    if (!limit.empty() && !usage.empty()) headroom = std::min(headroom, cgroup_headroom_bytes(limit, usage));
  };
  const std::string root = kCgroupRoot;
  consider(root, "memory.max", "memory.current");
  consider(root + "/memory", "memory.limit_in_bytes", "memory.usage_in_bytes");
  std::istringstream lines(read_text(kOwnCgroupsFile));
  for (std::string line; std::getline(lines, line);) {
    // hierarchy-id:controllers:path; v2 has id 0 and no controllers.
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path == "/" || path.find("..") != std::string::npos) continue;
    if (controllers.empty()) consider(root + path, "memory.max", "memory.current");
    if (controllers == "memory") consider(root + "/memory" + path, "memory.limit_in_bytes", "memory.usage_in_bytes");
  }
  return headroom;
}

}  // namespace

std::uint64_t meminfo_available_bytes(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  const auto at = meminfo.find(kKey);
  std::uint64_t kib = 0;
  if (at == std::string_view::npos || !leading_number(meminfo.substr(at + kKey.size()), kib)) return kNoLimit;
  return kib > kNoLimit / kBytesPerKiB ? kNoLimit : kib * kBytesPerKiB;
}

std::uint64_t cgroup_headroom_bytes(std::string_view limit, std::string_view usage) {
  std::uint64_t max = 0, current = 0;
  // "max" (v2) or a huge number (v1) means no limit.
  if (!leading_number(limit, max) || !leading_number(usage, current)) return kNoLimit;
  return max > current ? max - current : 0;
}

std::uint64_t memory_request_limit() {
  std::uint64_t limit = kNoLimit;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) limit = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  limit = std::min(limit, meminfo_available_bytes(read_text(kMeminfoFile)));
  return std::min(limit, cgroup_headroom());
}

std::uint64_t peak_resident_bytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts in KiB
}

}  // namespace korvel::platform
