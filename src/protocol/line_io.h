#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Where input lines come from: standard input in the engine, a string in tests.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line feed; nothing at end of input or on a read error.
  virtual std::optional<std::string> read_line() = 0;
};

// Longest line kept; the rest of a longer line is read and dropped so that a manager sending
// megabytes without a line feed cannot exhaust memory.
inline constexpr std::size_t kMaxLineLength = 1 << 16;

// Splits a byte stream into lines. A line ends at LF, at CR LF, or at a lone CR: a manager that
// splits at CR must not see a line that the engine took for part of another. A final line
// without a line end still counts as a line.
class ByteLineSplitter {
 public:
  // Fills `line` from the buffered bytes; returns false when more bytes are needed.
  bool take_line(std::string& line);
  void feed(const char* data, std::size_t size);
  // The unterminated tail, when the input has ended.
  std::optional<std::string> finish();

 private:
  void keep(std::size_t end);

  static constexpr const char* kLineEnds = "\r\n";

  std::string buffer_;
  std::size_t start_ = 0;  // first byte of buffer_ not yet given out
  std::string partial_;
  bool dropping_ = false;
  bool after_cr_ = false;  // the last line ended at a CR: an LF right after it belongs to it
};

std::shared_ptr<LineSource> make_stdin_source();
std::shared_ptr<LineSource> make_string_source(std::string text);

// Where output lines go. Each call carries one whole line (without line feed); implementations
// add the line feed to the same buffer and emit it in one write, serialized between threads.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void send_line(std::string_view line) = 0;
};

class StdoutSink final : public OutputSink {
 public:
  void send_line(std::string_view line) override;

 private:
  std::mutex mutex_;
};

// Collects lines in memory, for tests.
class CaptureSink final : public OutputSink {
 public:
  void send_line(std::string_view line) override;
  std::vector<std::string> lines();
  std::string text();  // every line followed by a line feed

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace korvel
