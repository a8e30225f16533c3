/*
 * Writes and reads training records in a little-endian binary format, through a buffer on each
 * side. The writer checks a record before adding its bytes and passes the buffer to the file when
 * it is full or on close. The reader tops up its buffer until a record lies in it whole, then
 * parses and checks it by the same rules. Both keep an error once it is set and refuse further
 * work, so a caller can loop and look at the error at the end.
 */
#include "training_data.h"

#include <cstring>

namespace korvel::train {

namespace {

constexpr std::size_t kHeaderBytes = 8;
// By field: 4 + 1 + 1 + 2 + 4 + 2 bytes. The offsets in TrainingReader::next follow from this
// order.
constexpr std::size_t kRecordFixedBytes = 14;  // game, result, ply, score, dense, n
constexpr std::size_t kPairBytes = 4;
// Large enough that a record of the most features fits whole, so that a record is parsed from
// one contiguous span.
constexpr std::size_t kBufferBytes = 1 << 20;
static_assert(kBufferBytes >= kRecordFixedBytes + kMaxRecordFeatures * kPairBytes);

// Bytes are composed by shifts, so that the file is little-endian whatever the host is.
void put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const unsigned char* p) {
  // The casts come before the shifts because a byte of 128 or more shifted by 24 would not fit a
  // signed int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// An empty string means no fault. Callers start previous at -1, so index 0 is accepted first; a
// repeated index fails like a falling one.
std::string feature_fault(int previous, int index) {
  if (index >= kFeatureIndexLimit) return "feature index " + std::to_string(index) + " is out of range";
  if (index <= previous)
    return "feature index " + std::to_string(index) + " follows " + std::to_string(previous) +
           " (indexes must increase)";
  return "";
}

std::string result_fault(int result) {
  if (result >= -1 && result <= 1) return "";
  return "result " + std::to_string(result) + " is not -1, 0 or 1";
}

}  // namespace

std::string record_fault(const TrainingRecord& record) {
  if (std::string fault = result_fault(record.result); !fault.empty()) return fault;
  if (record.features.size() > kMaxRecordFeatures)
    return std::to_string(record.features.size()) + " features, more than a record holds";
  int previous = -1;
  for (const auto& [index, count] : record.features) {
    if (std::string fault = feature_fault(previous, index); !fault.empty()) return fault;
    previous = index;
  }
  return "";
}

TrainingWriter::TrainingWriter(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error_ = "cannot create " + path;
    return;
  }
  buffer_.reserve(kBufferBytes);
  // The header only enters the buffer here and reaches the file with the first flush.
  buffer_.insert(buffer_.end(), kTrainingMagic, kTrainingMagic + sizeof kTrainingMagic);
  put32(buffer_, kTrainingVersion);
}

TrainingWriter::~TrainingWriter() { close(); }

void TrainingWriter::flush_buffer() {
  if (file_ != nullptr && ok() && !buffer_.empty() &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    error_ = "cannot write " + path_;
  // Cleared even after a failed write, since the error is kept and the bytes are not tried again.
  buffer_.clear();
}

bool TrainingWriter::write(const TrainingRecord& r) {
  if (!ok()) return false;
  // Checked before the first byte is added, so a refused record leaves no partial bytes behind.
  // The error it sets also stops later writes.
  if (std::string fault = record_fault(r); !fault.empty()) {
    error_ = path_ + ": a record of game " + std::to_string(r.game) + " was refused: " + fault;
    return false;
  }
  put32(buffer_, r.game);
  // A result of -1 is stored as 255, and the reader's cast to int8_t turns it back.
  buffer_.push_back(static_cast<unsigned char>(r.result));
  buffer_.push_back(r.ply);
  put16(buffer_, static_cast<std::uint16_t>(r.score));
  put32(buffer_, static_cast<std::uint32_t>(r.dense));
  put16(buffer_, static_cast<std::uint16_t>(r.features.size()));
  for (const auto& [index, count] : r.features) {
    put16(buffer_, index);
    put16(buffer_, static_cast<std::uint16_t>(count));
  }
  if (buffer_.size() >= kBufferBytes) flush_buffer();
  return ok();
}

// May be called again: with the file already closed it just repeats the outcome. Call it before
// destruction to learn of a late write error, which the destructor drops.
bool TrainingWriter::close() {
  if (file_ == nullptr) return ok();
  flush_buffer();
  if (std::fclose(file_) != 0 && ok()) error_ = "cannot write " + path_;
  file_ = nullptr;
  return ok();
}

TrainingReader::TrainingReader(const std::string& path) : path_(path), buffer_(kBufferBytes) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    error_ = "cannot read " + path;
    return;
  }
  if (!fill(kHeaderBytes) || std::memcmp(&buffer_[begin_], kTrainingMagic, sizeof kTrainingMagic) != 0) {
    fail("not a training data file (no KVTD header)");
    return;
  }
  const std::uint32_t version = get32(&buffer_[begin_ + 4]);
  if (version != kTrainingVersion) {
    fail("data version " + std::to_string(version) + ", but this tool reads version " +
         std::to_string(kTrainingVersion));
    return;
  }
  begin_ += kHeaderBytes;
  // offset_ is the file position of the byte at begin_, so the two advance together and messages
  // can name the place.
  offset_ += kHeaderBytes;
}

TrainingReader::~TrainingReader() {
  if (file_ != nullptr) std::fclose(file_);
}

// Keeps the first message, the one nearest the cause, and returns false so that callers can return
// its result directly.
bool TrainingReader::fail(const std::string& message) {
  if (error_.empty()) error_ = path_ + ": " + message;
  return false;
}

// Makes at least wanted unread bytes lie together from begin_, moving the rest to the front before
// reading more. That move invalidates pointers into the buffer. wanted must not exceed the
// buffer's size; the largest possible record, 14 + 65535 * 4 = 262154 bytes, is well under 1 <<
// 20.
bool TrainingReader::fill(std::size_t wanted) {
  if (end_ - begin_ >= wanted) return true;
  if (file_ == nullptr) return false;
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < wanted) {
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (got == 0) {
      if (std::ferror(file_)) fail("read error at byte " + std::to_string(offset_ + end_));
      return false;
    }
    end_ += got;
  }
  return true;
}

bool TrainingReader::next(TrainingRecord& r) {
  if (!ok()) return false;
  const auto damaged = [&](const std::string& what) {
    return fail("record " + std::to_string(records_ + 1) + " at byte " + std::to_string(offset_) + what);
  };
  constexpr const char* kCut = " is cut short (the file ends inside it)";
  if (!fill(kRecordFixedBytes)) {
    // No bytes left over means the file ended exactly between two records; leftover bytes mean a
    // cut one.
    if (!ok() || begin_ == end_) return false;  // a read error, or a clean end
    return damaged(kCut);
  }
  const unsigned char* p = &buffer_[begin_];
  const std::size_t n = get16(p + 12);
  // The size is known only once n is read, hence two fills: n = 3 gives 14 + 12 = 26 bytes.
  const std::size_t bytes = kRecordFixedBytes + n * kPairBytes;
  if (!fill(bytes)) return ok() ? damaged(kCut) : false;
  // Taken again because the second fill may have moved the record.
  p = &buffer_[begin_];
  r.game = get32(p);
  r.result = static_cast<std::int8_t>(p[4]);
  r.ply = p[5];
  r.score = static_cast<std::int16_t>(get16(p + 6));
  r.dense = static_cast<std::int32_t>(get32(p + 8));
  if (std::string fault = result_fault(r.result); !fault.empty()) return damaged(": " + fault);
  r.features.resize(n);
  int previous = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char* pair = p + kRecordFixedBytes + i * kPairBytes;
    const std::uint16_t index = get16(pair);
    if (std::string fault = feature_fault(previous, index); !fault.empty()) return damaged(": " + fault);
    previous = index;
    r.features[i] = {index, static_cast<std::int16_t>(get16(pair + 2))};
  }
  // Reached only by a whole, valid record. A first record of 26 bytes starts at byte 8, so the
  // next starts at 34.
  begin_ += bytes;
  offset_ += bytes;
  ++records_;
  return true;
}

}  // namespace korvel::train
