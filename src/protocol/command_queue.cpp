/*
 * Hands lines over first in, first out, with one mutex guarding the deque and both flags; the
 * writers notify after unlocking, so a woken pop need not wait for their lock.
 */
#include "protocol/command_queue.h"

#include "platform/threads.h"

namespace korvel {

void CommandQueue::push(std::string line, std::string original, std::int64_t read_time_ms, bool from_engine) {
  {
    std::lock_guard lock(mutex_);
    // Tests ended_now_, not closed_: after a plain close() a pushed line is still queued and pop
    // still returns it.
    if (ended_now_) return;
    lines_.push_back({std::move(line), std::move(original), read_time_ms, from_engine});
  }
  ready_.notify_one();
}

void CommandQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

void CommandQueue::end_now() {
  {
    std::lock_guard lock(mutex_);
    lines_.clear();
    ended_now_ = true;
    closed_ = true;
  }
  ready_.notify_all();
}

// The predicate runs with the mutex held, so it must not call back into this queue.
bool CommandQueue::holds_or_ended(const std::function<bool(const std::string&)>& wanted) {
  std::lock_guard lock(mutex_);
  if (closed_ && lines_.empty()) return true;
  for (const QueuedLine& line : lines_)
    if (wanted(line.text)) return true;
  return false;
}

std::optional<QueuedLine> CommandQueue::pop() {
  std::unique_lock lock(mutex_);
  if constexpr (platform::kHasThreads) ready_.wait(lock, [this] { return !lines_.empty() || closed_; });
  // After the wait, empty can only mean closed.
  if (lines_.empty()) return std::nullopt;
  QueuedLine line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

bool CommandQueue::has_lines() {
  std::lock_guard lock(mutex_);
  return !lines_.empty();
}

bool CommandQueue::is_closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace korvel
