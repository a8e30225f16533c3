/*
 * Builds and edits records as one flat byte buffer and reads the same fields out of raw record
 * bytes. No offset is stored: each is recomputed from the length fields, so the key length has to
 * be in place before anything behind the key can be found. Key, label, score and depth go through
 * the free functions, so a record in memory and one inside a file image decode alike.
 * make_db_record sizes the buffer once, fills in header and stones, and leaves the choice among
 * symmetric images to canonicalize.
 */
#include "database/db_record.h"

#include <algorithm>
#include <cstring>

#include "database/symmetry.h"

namespace korvel {
namespace {

constexpr std::size_t kLabelPosition = 0;
constexpr std::size_t kScorePosition = 1;
constexpr std::size_t kDepthPosition = 3;
constexpr int kBitsPerByte = 8;
constexpr unsigned kByteMask = 0xff;

// Low byte first whatever the host's byte order, and with no alignment needed: 300 (0x012c) is
// stored as 2c 01.
void write_u16(std::uint8_t* at, std::uint16_t number) {
  at[0] = static_cast<std::uint8_t>(number & kByteMask);
  at[1] = static_cast<std::uint8_t>(number >> kBitsPerByte);
}

std::uint16_t read_u16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << kBitsPerByte));
}

}  // namespace

DbRecord::DbRecord() : bytes_(2 * kLengthFieldBytes, 0) {}

DbRecord::DbRecord(std::span<const std::uint8_t> key, std::span<const std::uint8_t> value)
    : DbRecord(zeroed(key.size(), value.size())) {
  // The lengths come from the new record, not from the arguments, because zeroed may have cut
  // them: of a 70000-byte key, the first 65535 bytes are copied.
  const auto key_part = key.first(key_length());
  const auto value_part = value.first(value_length());
  std::copy(key_part.begin(), key_part.end(), mutable_key().begin());
  std::copy(value_part.begin(), value_part.end(), bytes_.begin() + value_offset());
}

DbRecord DbRecord::zeroed(std::size_t key_length, std::size_t value_length) {
  key_length = std::min(key_length, kMaxFieldLength);
  value_length = std::min(value_length, kMaxFieldLength);
  DbRecord record;
  record.bytes_.assign(2 * kLengthFieldBytes + key_length + value_length, 0);
  write_u16(record.bytes_.data(), static_cast<std::uint16_t>(key_length));
  // value_length_offset reads the key length back from the buffer, so this must follow the write
  // above. With a 7-byte key the field lands at offset 9.
  write_u16(record.bytes_.data() + record.value_length_offset(), static_cast<std::uint16_t>(value_length));
  return record;
}

std::size_t DbRecord::read_length(std::size_t offset) const { return read_u16(bytes_.data() + offset); }

std::span<const std::uint8_t> DbRecord::key() const { return record_key(bytes_); }

std::span<std::uint8_t> DbRecord::mutable_key() {
  return std::span(bytes_).subspan(kLengthFieldBytes, key_length());
}

std::span<const std::uint8_t> DbRecord::value() const {
  return std::span(bytes_).subspan(value_offset(), value_length());
}

std::uint8_t DbRecord::label() const { return record_label(bytes_); }

std::int16_t DbRecord::score() const { return record_score(bytes_); }

std::uint16_t DbRecord::depth() const { return record_depth(bytes_); }

std::span<const std::uint8_t> record_key(std::span<const std::uint8_t> record) {
  return record.subspan(kLengthFieldBytes, read_u16(record.data()));
}

namespace {

// The value of a well-formed record: what follows its value length field.
std::span<const std::uint8_t> record_value(std::span<const std::uint8_t> record) {
  // Runs to the end of the span without consulting the value length field, so the span must end
  // exactly where the record does.
  return record.subspan(2 * kLengthFieldBytes + read_u16(record.data()));
}

}  // namespace

std::uint8_t record_label(std::span<const std::uint8_t> record) {
  const std::span<const std::uint8_t> value = record_value(record);
  return value.size() > kLabelPosition ? value[kLabelPosition] : kLabelNone;
}

std::int16_t record_score(std::span<const std::uint8_t> record) {
  const std::span<const std::uint8_t> value = record_value(record);
  // A value of 3 or 4 bytes already holds a whole score, yet reads as 0: score and depth count
  // only once all five bytes are there.
  return value.size() < kValueBytes ? 0 : static_cast<std::int16_t>(read_u16(value.data() + kScorePosition));
}

std::uint16_t record_depth(std::span<const std::uint8_t> record) {
  const std::span<const std::uint8_t> value = record_value(record);
  return value.size() < kValueBytes ? 0 : read_u16(value.data() + kDepthPosition);
}

void DbRecord::ensure_value_fields() {
  // A longer value is left alone, so bytes past the fifth survive the setters.
  if (value_length() >= kValueBytes) return;
  // The value is the record's tail, so growing it only appends zero bytes.
  bytes_.resize(value_offset() + kValueBytes, 0);
  write_u16(bytes_.data() + value_length_offset(), static_cast<std::uint16_t>(kValueBytes));
}

void DbRecord::write_value_u16(std::size_t value_position, std::uint16_t number) {
  ensure_value_fields();
  // The pointer is taken after the possible resize, which may move the buffer.
  write_u16(bytes_.data() + value_offset() + value_position, number);
}

void DbRecord::set_label(std::uint8_t label) {
  ensure_value_fields();
  bytes_[value_offset() + kLabelPosition] = label;
}

void DbRecord::set_score(std::int16_t score) { write_value_u16(kScorePosition, static_cast<std::uint16_t>(score)); }

void DbRecord::set_depth(std::uint16_t depth) { write_value_u16(kDepthPosition, depth); }

std::strong_ordering compare_key_bytes(std::span<const std::uint8_t> ka, std::span<const std::uint8_t> kb) {
  if (ka.size() != kb.size()) return ka.size() <=> kb.size();
  // Empty spans may carry a null pointer, which memcmp must not be given even for zero bytes.
  const int order = ka.empty() ? 0 : std::memcmp(ka.data(), kb.data(), ka.size());
  return order <=> 0;
}

std::strong_ordering compare_keys(const DbRecord& a, const DbRecord& b) { return compare_key_bytes(a.key(), b.key()); }

DbRecord make_db_record(std::span<const Move> moves, int height, int width, Rule rule) {
  // Cutting the list here keeps the loop below inside the key, which zeroed would otherwise
  // shorten on its own: 32766 stones give 3 + 2 * 32766 = 65535 bytes, exactly the limit.
  moves = moves.first(std::min(moves.size(), kMaxRecordStones));
  const std::size_t first_group_size = (moves.size() + 1) / 2;

  DbRecord record = DbRecord::zeroed(kKeyHeaderBytes + kStoneBytes * moves.size(), kValueBytes);
  const std::span<std::uint8_t> key = record.mutable_key();
  key[0] = static_cast<std::uint8_t>(rule_value(rule));
  key[kKeyHeightOffset] = static_cast<std::uint8_t>(height);
  key[kKeyWidthOffset] = static_cast<std::uint8_t>(width);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    // Splits alternating moves into the two groups. With 5 moves the first group has 3 slots:
    // moves 0, 2, 4 go to slots 0, 1, 2 and moves 1, 3 to slots 3, 4.
    const std::size_t slot = i % 2 == 0 ? i / 2 : first_group_size + i / 2;
    const Point square = move_square(moves[i]);
    key[kKeyHeaderBytes + kStoneBytes * slot] = static_cast<std::uint8_t>(point_y(square));
    key[kKeyHeaderBytes + kStoneBytes * slot + 1] = static_cast<std::uint8_t>(point_x(square));
  }
  // Needs the header and all stones in place. It also sorts each group, so move orders that give
  // each player the same stones end in the same record.
  canonicalize(record);
  return record;
}

}  // namespace korvel
