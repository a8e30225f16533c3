#pragma once

#include <cstdint>

namespace korvel {

// What one helper search thread costs in memory: its Thread object, its board copy and its
// history tables (allocated whole), plus the pages its stack and root moves commit. The stack
// is reserved at 64 MiB but only the pages the search touches get committed: each node's frame
// reserves about 140 KiB for move lists of which a few KiB are used, and the search rarely goes
// past 40 plies. A helper raised the process's resident size by 12.3-12.4 MiB after a few
// seconds of search on 15x15 and 20x20 boards, of which all but about 0.3 MiB were the objects;
// the estimate allows 1 MiB.
std::uint64_t helper_thread_bytes();

// What the process holds besides the helpers and the table: the main search thread (its objects
// as for a helper), the protocol's own board and the one a swap-2 decision borrows, the code and
// the pattern tables, the reader thread, the log and the heap. A loaded position database is not
// included.
std::uint64_t process_base_bytes();

// How a memory budget is shared between helper threads and the transposition table.
struct SearchMemoryPlan {
  std::int64_t threads;        // search threads, main thread included (at least 1)
  std::uint64_t table_budget;  // what is left for the table; never 0, which would mean "no budget"
  // What the budget leaves beside the threads and the new table: an old table larger than this
  // must be given back before the new one is allocated.
  std::uint64_t room_for_old_table;
};

// Fits `requested` threads (clamped to the pool's range) into `budget` bytes for the whole
// process: the process base and the helpers come off the budget and the table takes what remains.
// When even the smallest table no longer fits beside them, fewer threads are used.
SearchMemoryPlan plan_search_memory(std::uint64_t budget, std::int64_t requested);

}  // namespace korvel
