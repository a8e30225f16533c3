#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace korvel {

// One queued input line with the monotonic time (ms) at which it was read, so a search can count
// its time from the moment the manager's command arrived, not from when its handler ran.
struct QueuedLine {
  std::string text;            // upper-cased, as commands are read
  std::string original;        // as the manager wrote it (a file path keeps its case)
  std::int64_t read_time_ms = 0;
  bool from_engine = false;    // queued by the engine itself (the PONDER after its move)
};

// Lines waiting for the command loop. The reader thread and the search thread append, the main
// thread removes. Once the input has ended the queue is closed: a reader of an empty closed queue
// gets nothing instead of waiting forever.
class CommandQueue {
 public:
  void push(std::string line, std::string original, std::int64_t read_time_ms, bool from_engine = false);
  void close();
  // Ends the input now, as if it had ended before the lines still waiting: they are dropped,
  // and so is every line pushed later.
  void end_now();
  // Blocks until a line is available; returns nothing once the queue is empty and closed. In a
  // build without threads nobody else could fill an empty queue: it returns nothing at once.
  std::optional<QueuedLine> pop();
  bool has_lines();
  bool is_closed();
  // True when a waiting line satisfies the predicate, or when the queue is closed and empty.
  bool holds_or_ended(const std::function<bool(const std::string&)>& wanted);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<QueuedLine> lines_;
  bool closed_ = false;
  bool ended_now_ = false;
};

}  // namespace korvel
