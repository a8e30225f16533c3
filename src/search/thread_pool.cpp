#include "search/thread_pool.h"

namespace korvel {

// The search threads arrive with the search; until then the pool only records its settings.
void ThreadPool::set_size(std::int64_t count, std::int64_t requested_multi_pv) {
  size = count < 1 ? 1 : static_cast<std::uint64_t>(count > kMaxThreads ? kMaxThreads : count);
  multi_pv = static_cast<std::uint64_t>(requested_multi_pv);
}

void ThreadPool::wait_until_idle() {}

ThreadPool& thread_pool() {
  static ThreadPool instance;
  return instance;
}

}  // namespace korvel
