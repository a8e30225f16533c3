#include "platform/memory.h"

#include <limits>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

namespace korvel::platform {

namespace {

using GetLargePageMinimumFunction = SIZE_T(WINAPI*)();

// GetLargePageMinimum is looked up by name so that the program still starts on systems whose
// kernel32 lacks it.
std::uint64_t large_page_minimum() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return 0;
  auto get_minimum =
      reinterpret_cast<GetLargePageMinimumFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetLargePageMinimum")));
  if (get_minimum == nullptr) return 0;
  return get_minimum();
}

}  // namespace

std::uint64_t acquire_large_pages() {
  const std::uint64_t page = large_page_minimum();
  if (page == 0) return 0;

  LUID lock_memory{};
  if (!LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &lock_memory)) return 0;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return 0;

  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Luid = lock_memory;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges succeeds even when the account does not hold the privilege; only the
  // last error tells that nothing was enabled.
  const bool enabled = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                       GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return enabled ? page : 0;
}

MemoryBlock allocate_large_block(std::size_t bytes, bool large_pages) {
  if (bytes == 0) return {};
  const std::uint64_t page = large_pages ? acquire_large_pages() : 0;
  if (page > 0 && bytes <= std::numeric_limits<std::size_t>::max() - page) {
    const std::size_t rounded = (bytes + page - 1) / page * page;
    void* address = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
    if (address != nullptr) return {address, rounded, true};
  }
  void* address = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (address == nullptr) return {};
  return {address, bytes, false};
}

// VirtualAlloc locks large pages in before it returns, and the background commit here is no
// thread at all: nothing faults the pages in later while a search runs.
bool large_pages_in_background() { return true; }

void advise_large_pages(void* /*address*/, std::size_t /*bytes*/) {}

// VirtualAlloc with MEM_COMMIT has committed the pages already.
void commit_now(MemoryBlock /*block*/) {}

std::shared_ptr<BackgroundCommit> BackgroundCommit::start(MemoryBlock block) {
  auto commit = std::make_shared<BackgroundCommit>(block);
  commit->run();
  return commit;
}

void BackgroundCommit::run() { done_.store(true, std::memory_order_release); }

void BackgroundCommit::abandon() { release_large_block(block_); }

void release_large_block(MemoryBlock block) {
  if (block.address != nullptr) VirtualFree(block.address, 0, MEM_RELEASE);
}

std::uint64_t memory_request_limit() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::numeric_limits<std::uint64_t>::max();
  return status.ullAvailPhys;
}

std::uint64_t peak_resident_bytes() {
  // Looked up by name (kernel32 has it since Windows 7), so the program needs no psapi import.
  using GetMemoryInfoFunction = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return 0;
  auto get_info = reinterpret_cast<GetMemoryInfoFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "K32GetProcessMemoryInfo")));
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (get_info == nullptr || !get_info(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
}

}  // namespace korvel::platform
