// Reading and writing the database file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "database/database.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBackupSuffix = ".bak";
// The new file is written under this name first and renamed into place once complete.
constexpr const char* kTemporarySuffix = ".tmp";
constexpr int kBitsPerByte = 8;

// Little-endian unsigned numbers of N bytes.
template <typename Number>
bool read_number(std::istream& in, Number& number) {
  std::array<unsigned char, sizeof(Number)> bytes;
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return false;
  number = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) number = static_cast<Number>((number << kBitsPerByte) | bytes[i]);
  return true;
}

template <typename Number>
void write_number(std::ostream& out, Number number) {
  std::array<char, sizeof(Number)> bytes;
  for (char& byte : bytes) {
    byte = static_cast<char>(number & std::numeric_limits<unsigned char>::max());
    number = static_cast<Number>(number >> kBitsPerByte);
  }
  out.write(bytes.data(), bytes.size());
}

// `length` is at most 65535, so a damaged length costs no more than that in memory, and a file
// shorter than it announces fails the read.
bool read_field(std::istream& in, std::vector<std::uint8_t>& field) {
  std::uint16_t length = 0;
  if (!read_number(in, length)) return false;
  field.resize(length);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(field.data()), length));
}

// Appends the announced records; false at the first one that is not complete. An absurd count
// cannot make this loop long: every record consumes at least four bytes of the file.
bool read_records(std::istream& in, std::vector<DbRecord>& records) {
  std::uint32_t count = 0;
  if (!read_number(in, count)) return false;
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> value;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!read_field(in, key) || !read_field(in, value)) return false;
    records.emplace_back(key, value);
  }
  return true;
}

bool write_records(const fs::path& file, const std::vector<DbRecord>& records) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  write_number(out, static_cast<std::uint32_t>(records.size()));
  for (const DbRecord& record : records) {
    out.write(reinterpret_cast<const char*>(record.bytes().data()),
              static_cast<std::streamsize>(record.size()));
  }
  // A failing close can mean the last buffered bytes never reached the file, so it counts too.
  out.close();
  return !out.fail();
}

// The file name as the system takes it; false when the text cannot be converted (possible where
// file names are wide-character strings).
bool to_file_path(const std::string& text, fs::path& file) {
  try {
    file = fs::path(text);
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::range_error&) {
    return false;
  }
}

// Moves an existing file at `target` to `backup`, replacing an older backup. True when there was
// nothing to move.
bool keep_as_backup(const fs::path& target, const fs::path& backup) {
  std::error_code error;
  const bool exists = fs::exists(target, error);
  if (error) return false;
  if (!exists) return true;
  fs::remove(backup, error);
  if (error) return false;
  fs::rename(target, backup, error);
  return !error;
}

// Writes the whole file before anything else is touched: until the new file is complete the old
// file and its backup stay as they were, so a failed or interrupted write loses nothing.
bool replace_file(const std::string& path, const std::vector<DbRecord>& records) {
  fs::path target;
  fs::path temporary;
  fs::path backup;
  if (!to_file_path(path, target) || !to_file_path(path + kTemporarySuffix, temporary) ||
      !to_file_path(path + kBackupSuffix, backup)) {
    return false;
  }
  std::error_code error;
  if (write_records(temporary, records) && keep_as_backup(target, backup)) {
    fs::rename(temporary, target, error);
    if (!error) return true;
  }
  fs::remove(temporary, error);
  return false;
}

}  // namespace

bool Database::load() {
  const std::lock_guard lock(mutex_);
  fs::path file;
  if (!to_file_path(path_, file)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  records_.clear();
  const bool complete = read_records(in, records_);
  dirty_ = false;
  return complete;
}

bool Database::save() {
  const std::lock_guard lock(mutex_);
  if (path_.empty() || records_.size() > std::numeric_limits<std::uint32_t>::max() ||
      !std::is_sorted(records_.begin(), records_.end(), key_less)) {
    return false;
  }
  if (!dirty_) return true;
  if (!replace_file(path_, records_)) return false;
  dirty_ = false;
  return true;
}

}  // namespace korvel
