#pragma once

// A Protocol running its command loop on its own thread, fed line by line by the test, whose
// output the test can wait for: the way a manager talks to the engine, with the timing under
// the test's control.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/protocol.h"
#include "search/thread.h"

namespace korvel::testing {

class LiveSource final : public LineSource {
 public:
  void push(const std::string& line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    }
    ready_.notify_all();
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }
  std::optional<std::string> read_line() override {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !lines_.empty() || closed_; });
    if (lines_.empty()) return std::nullopt;
    std::string line = lines_.front();
    lines_.pop_front();
    return line;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

class WaitingSink final : public OutputSink {
 public:
  void send_line(std::string_view text) override {
    {
      std::lock_guard lock(mutex_);
      // A multi-variation report is one write holding several lines.
      std::string all(text);
      std::size_t start = 0;
      for (std::size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
        lines_.push_back(all.substr(start, nl - start));
      lines_.push_back(all.substr(start));
    }
    ready_.notify_all();
  }
  // Waits until a line from index `from` on satisfies the predicate; returns its index or -1.
  int wait_for(const std::function<bool(const std::string&)>& match, std::size_t from = 0,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    int found = -1;
    ready_.wait_for(lock, limit, [&] {
      for (std::size_t i = from; i < lines_.size(); ++i)
        if (match(lines_[i])) {
          found = static_cast<int>(i);
          return true;
        }
      return false;
    });
    return found;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::string> lines_;
};

// A move answer: two numbers and one comma, nothing else.
inline bool is_move_answer(const std::string& line) {
  const auto comma = line.find(',');
  if (comma == std::string::npos || comma == 0 || comma + 1 == line.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (i != comma && (line[i] < '0' || line[i] > '9')) return false;
  return true;
}

struct LiveProtocol {
  std::shared_ptr<LiveSource> source = std::make_shared<LiveSource>();
  WaitingSink sink;
  Protocol protocol{20, source, sink};
  std::atomic<bool> finished{false};
  std::thread loop{[this] {
    protocol.run();
    finished = true;
  }};

  ~LiveProtocol() {
    source->push("END");
    loop.join();
  }
  void send(const std::string& line) { source->push(line); }
  // Polls an atomic condition of the running protocol; false when it did not hold in time.
  static bool wait_until(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Sends the line and waits for the next move answer after it.
  int send_and_answer(const std::string& line) {
    const std::size_t from = sink.size();
    send(line);
    return sink.wait_for(is_move_answer, from);
  }
};

struct Square {
  int y, x;
  std::string text() const { return std::to_string(y) + "," + std::to_string(x); }
  Point point() const { return make_point(x, y); }
};

// The first empty square of a few near the centre, other than `not_this`.
inline Square empty_square(const Board& board, Square not_this = {-1, -1}) {
  for (Square s : {Square{8, 8}, Square{6, 6}, Square{8, 6}, Square{6, 8}})
    if (board.stone(s.point()) == 0 && (s.y != not_this.y || s.x != not_this.x)) return s;
  return {0, 0};
}

// A search that would run for minutes unless something stops it.
inline void start_long_search(LiveProtocol& live) {
  live.send("start 15");
  live.send("info timeout_turn 600000");
  live.send("info time_left 100000000");
  live.send("turn 7,7");
  ASSERT_TRUE(LiveProtocol::wait_until([&] { return live.protocol.searching.load(); }));
}

// A protocol whose command loop the test expects to end by itself (after END in the input).
struct EndingProtocol {
  std::shared_ptr<LiveSource> source = std::make_shared<LiveSource>();
  WaitingSink sink;
  Protocol protocol{20, source, sink};
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread loop{[this] {
    protocol.run();
    finished.set_value();
  }};

  void send(const std::string& line) { source->push(line); }
  // True when the loop ended within the limit. Otherwise searches are stopped until it ends, so
  // that the test can go on.
  bool ends_within(std::chrono::seconds limit) {
    const bool ended = done.wait_for(limit) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) thread_pool().stop = true;
    loop.join();
    return ended;
  }
};

}  // namespace korvel::testing
