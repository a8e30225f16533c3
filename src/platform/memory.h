#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

// Large blocks straight from the operating system, for the transposition table. Going around the
// C++ heap gives page-aligned memory (clusters never straddle a cache line), lets the block sit
// on large pages, and returns it to the system in one piece when the table is resized.
namespace korvel::platform {

// One block as the system handed it out. `bytes` is the mapped size, which may be larger than
// the request when it was rounded up to whole large pages.
struct MemoryBlock {
  void* address = nullptr;
  std::size_t bytes = 0;
  bool large_pages = false;  // allocated as large pages (on Linux: asked for, the kernel decides)
};

// The large-page size usable for the next allocation, or 0 when there is none. On Windows this
// enables the lock-memory privilege for the process, which is asked again on every call; on
// POSIX it is the transparent huge page size the kernel reports.
std::uint64_t acquire_large_pages();

// Obtains at least `bytes` of zero-filled, read-write, page-aligned memory, on large pages when
// they can be had and on ordinary pages otherwise. Returns an empty block when the system
// refuses both.
// `large_pages` false asks for ordinary pages only: on Linux a fresh huge page is zeroed (and
// memory compacted for it) inside the fault, which can stall the whole process for milliseconds
// at a time; a table committed while games are being played must not do that.
MemoryBlock allocate_large_block(std::size_t bytes, bool large_pages = true);

// Whether a block that is committed in the background (see BackgroundCommit) may sit on large
// pages without stalling the threads that search meanwhile.
bool large_pages_in_background();

// Commits the block's pages now by writing zeros over them (where the system commits at
// allocation this does nothing). A fresh huge page can take milliseconds to fault in on a
// virtual machine: a search that meets them one by one slows to a crawl.
void commit_now(MemoryBlock block);

// Commits a block that nobody uses yet on a background thread of the lowest priority. Writing the
// pages (rather than asking the kernel to populate them) takes no process-wide memory lock, so
// the searching threads never wait behind it. The block belongs to the commit from now on.
class BackgroundCommit {
 public:
  static std::shared_ptr<BackgroundCommit> start(MemoryBlock block);

  bool done() const { return done_.load(std::memory_order_acquire); }
  const MemoryBlock& block() const { return block_; }
  // The block goes back to the system: at once when the commit has finished, otherwise by the
  // committing thread as soon as it notices.
  void abandon();

  // Internal to the committing thread.
  explicit BackgroundCommit(MemoryBlock block) : block_(block) {}
  void run();

 private:
  MemoryBlock block_;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  bool abandoned_ = false;  // guarded by mutex_
};

// Asks that the whole large pages inside [address, address + bytes) be backed by large pages when
// first touched: for tables read at random across several MiB, where every ordinary page costs a
// translation-cache entry. Only a request, for memory not touched yet; where the system gives
// large pages only to blocks allocated for them (Windows) it does nothing.
void advise_large_pages(void* address, std::size_t bytes);

// Gives a block from allocate_large_block back to the system; an empty block is ignored.
void release_large_block(MemoryBlock block);

// The most memory worth asking for now: what the system can still hand out without taking it
// from others. Linux grants mappings it may not be able to back and kills the process when the
// pages are touched, so there this is the least of the physical memory, the kernel's estimate of
// available memory and the headroom left under the process's memory cgroup. On Windows it is the
// available physical memory.
std::uint64_t memory_request_limit();

// The pieces of the Linux limit, read from the texts of /proc/meminfo and of a cgroup's limit and
// usage files (v2 memory.max and memory.current, v1 memory.limit_in_bytes and
// memory.usage_in_bytes). Each gives the largest 64-bit value when its text sets no limit or
// cannot be read.
std::uint64_t meminfo_available_bytes(std::string_view meminfo);
std::uint64_t cgroup_headroom_bytes(std::string_view limit, std::string_view usage);

// The most memory this process has had resident so far, in bytes (0 when the system cannot say).
std::uint64_t peak_resident_bytes();

}  // namespace korvel::platform
