#pragma once

// The training data file: positions of self-play games with the search's score, the game's
// result and the position's features, as the self-play generator writes them and the fitter
// reads them. Binary, little-endian:
//
//   header   "KVTD"  u32 version (1)
//   record   u32 game          all positions of one game share it (the held-out split is by game)
//            i8  result        for the side to move: 1 won, 0 draw, -1 lost
//            u8  ply           stones on the board
//            i16 score         the search's score for the side to move
//            i32 dense         the dense feature's value
//            u16 n             then n times { u16 feature index, i16 count },
//                              indexes below kFeatureIndexLimit, strictly increasing
//
// Records follow each other to the end of the file; a record cut short is damage, not an end.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace korvel::train {

inline constexpr char kTrainingMagic[4] = {'K', 'V', 'T', 'D'};
inline constexpr std::uint32_t kTrainingVersion = 1;
inline constexpr int kFeatureIndexLimit = 32768;
inline constexpr std::size_t kMaxRecordFeatures = 65535;  // what the u16 count can say

struct TrainingRecord {
  std::uint32_t game = 0;
  std::int8_t result = 0;
  std::uint8_t ply = 0;
  std::int16_t score = 0;
  std::int32_t dense = 0;
  std::vector<std::pair<std::uint16_t, std::int16_t>> features;  // (index, count), by index
};

// Why the record cannot be written as it is, or "" when it can: a result outside -1..1, too many
// features, an index out of range, indexes out of order or repeated. The reader refuses the same.
std::string record_fault(const TrainingRecord& record);

class TrainingWriter {
 public:
  // Creates (or truncates) the file and writes the header; ok() tells whether that worked.
  explicit TrainingWriter(const std::string& path);
  ~TrainingWriter();
  TrainingWriter(const TrainingWriter&) = delete;
  TrainingWriter& operator=(const TrainingWriter&) = delete;

  // False once anything failed: a write, or a record refused (then nothing of it is written).
  // The first failure sticks, so a caller may check only close().
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  bool write(const TrainingRecord& record);
  // Flushes and closes; true when every record reached the file.
  bool close();

 private:
  void flush_buffer();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  std::vector<unsigned char> buffer_;
};

class TrainingReader {
 public:
  // Opens the file and checks its header; ok() tells whether that worked.
  explicit TrainingReader(const std::string& path);
  ~TrainingReader();
  TrainingReader(const TrainingReader&) = delete;
  TrainingReader& operator=(const TrainingReader&) = delete;

  bool ok() const { return error_.empty(); }
  // One line naming the file and, for damage, the record and its byte offset.
  const std::string& error() const { return error_; }

  // Reads the next record into `record` (its feature vector's storage is reused). False at the
  // end of the file and on damage; error() is empty only at a clean end.
  bool next(TrainingRecord& record);
  std::uint64_t records_read() const { return records_; }

 private:
  bool fill(std::size_t wanted);  // at least `wanted` unread bytes in the buffer, or false at end
  bool fail(const std::string& message);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  std::vector<unsigned char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread bytes of buffer_
  std::uint64_t offset_ = 0;         // file offset of buffer_[begin_]
  std::uint64_t records_ = 0;
};

}  // namespace korvel::train
