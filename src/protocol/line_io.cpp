/*
 * Reads lines from standard input or a string and writes lines to standard output or memory. Both
 * sources feed raw bytes to a ByteLineSplitter, ask take_line for lines until it returns false,
 * and call finish once no more bytes can come. The splitter keeps unfinished text in partial_
 * between calls, so a line may span several chunks. The sinks lock a mutex because several threads
 * may send.
 */
#include "protocol/line_io.h"

#include <array>

#include "platform/console.h"

namespace korvel {

void ByteLineSplitter::feed(const char* data, std::size_t size) {
  // Drop what earlier lines consumed before growing the buffer.
  buffer_.erase(0, start_);
  start_ = 0;
  buffer_.append(data, size);
}

void ByteLineSplitter::keep(std::size_t end) {
  // Keep at most kMaxLineLength bytes of a line; the excess is read and dropped.
  if (dropping_) return;
  // partial_ never exceeds kMaxLineLength, so this cannot wrap below zero. With 65530 bytes kept
  // and 10 more arriving, room is 6: six are appended and dropping_ skips the rest of the line.
  std::size_t room = kMaxLineLength - partial_.size();
  std::size_t count = end - start_;
  partial_.append(buffer_, start_, std::min(room, count));
  if (count > room) dropping_ = true;
}

bool ByteLineSplitter::take_line(std::string& line) {
  // The flag waits across feed calls, since a CR may end one chunk and its LF begin the next; the
  // line itself was given out at the CR.
  if (after_cr_ && start_ < buffer_.size()) {
    if (buffer_[start_] == '\n') ++start_;  // the LF of a CR LF pair ends no second line
    after_cr_ = false;
  }
  std::size_t newline = buffer_.find_first_of(kLineEnds, start_);
  if (newline == std::string::npos) {
    keep(buffer_.size());
    buffer_.clear();
    start_ = 0;
    return false;
  }
  keep(newline);
  line = std::move(partial_);
  partial_.clear();
  dropping_ = false;
  after_cr_ = buffer_[newline] == '\r';
  start_ = newline + 1;
  return true;
}

std::optional<std::string> ByteLineSplitter::finish() {
  std::string rest;
  if (take_line(rest)) return rest;
  // Input that ended with a line end leaves nothing here, so "A" and "A" plus LF both give one
  // line.
  if (partial_.empty() && !dropping_) return std::nullopt;
  rest = std::move(partial_);
  partial_.clear();
  dropping_ = false;
  return rest;
}

namespace {

class StdinSource final : public LineSource {
 public:
  std::optional<std::string> read_line() override {
    std::string line;
    while (!ended_) {
      if (splitter_.take_line(line)) return line;
      long got = platform::read_stdin(chunk_.data(), chunk_.size());
      if (got <= 0) {
        ended_ = true;
        break;
      }
      splitter_.feed(chunk_.data(), static_cast<std::size_t>(got));
    }
    if (splitter_.take_line(line)) return line;
    return splitter_.finish();
  }

 private:
  ByteLineSplitter splitter_;
  std::array<char, 4096> chunk_{};
  bool ended_ = false;
};

class StringSource final : public LineSource {
 public:
  explicit StringSource(std::string text) { splitter_.feed(text.data(), text.size()); }
  std::optional<std::string> read_line() override {
    std::string line;
    if (splitter_.take_line(line)) return line;
    return splitter_.finish();
  }

 private:
  ByteLineSplitter splitter_;
};

}  // namespace

std::shared_ptr<LineSource> make_stdin_source() { return std::make_shared<StdinSource>(); }

std::shared_ptr<LineSource> make_string_source(std::string text) {
  return std::make_shared<StringSource>(std::move(text));
}

void StdoutSink::send_line(std::string_view line) {
  std::string buffer;
  buffer.reserve(line.size() + 1);
  buffer.append(line);
  buffer.push_back('\n');
  std::lock_guard lock(mutex_);
  platform::write_stdout(buffer.data(), buffer.size());
}

void CaptureSink::send_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

std::vector<std::string> CaptureSink::lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string CaptureSink::text() {
  std::string all;
  // lines() takes the lock itself and returns a copy; holding mutex_ here as well would deadlock.
  for (const auto& line : lines()) all += line + "\n";
  return all;
}

}  // namespace korvel
