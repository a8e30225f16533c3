#pragma once

// One position of the position database as the byte string that the database file stores.
//
// Record layout (multi-byte numbers little-endian):
//
//   offset 0      2             2+K            4+K
//          | K    | key (K bytes) | V    | value (V bytes) |
//
//   key:   | kind | height | width | first group: (y, x) * ceil(n/2) | second group: (y, x) * floor(n/2) |
//   value: | label | score (int16) | depth (uint16) | rest, carried along uninterpreted |
//
// The first group holds the stones of the even positions of the move list (the player who moved
// first), the second those of the odd positions, so the group sizes follow from K alone.
// Shorter values are tolerated on reading; the setters first enlarge the value to 5 bytes.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "board/rule.h"
#include "board/types.h"

namespace korvel {

// Result labels, for the player who made the last move of the position.
inline constexpr std::uint8_t kLabelNone = 0;
inline constexpr std::uint8_t kLabelWin = 'w';
inline constexpr std::uint8_t kLabelLoss = 'l';
inline constexpr std::uint8_t kLabelSearched = 255;  // searched, no proven result

inline constexpr std::size_t kLengthFieldBytes = 2;
inline constexpr std::size_t kKeyHeaderBytes = 3;  // kind, height, width
inline constexpr std::size_t kKeyHeightOffset = 1;
inline constexpr std::size_t kKeyWidthOffset = 2;
inline constexpr std::size_t kStoneBytes = 2;      // row y, then column x
inline constexpr std::size_t kValueBytes = 5;      // label, score, depth
inline constexpr std::size_t kMaxFieldLength = 0xffff;
// The most stones a key can hold: its length must fit the 16-bit length field.
inline constexpr std::size_t kMaxRecordStones = (kMaxFieldLength - kKeyHeaderBytes) / kStoneBytes;

// A record always stays well formed: size() == key_length() + value_length() + 4. The bytes are
// private so that nothing can make the length fields disagree with the buffer.
class DbRecord {
 public:
  // An empty key and an empty value: the four bytes 00 00 00 00.
  DbRecord();
  // Fields longer than kMaxFieldLength are cut to that length (they cannot be stored otherwise).
  DbRecord(std::span<const std::uint8_t> key, std::span<const std::uint8_t> value);
  // A record whose key and value are all zero bytes, lengths cut as above.
  static DbRecord zeroed(std::size_t key_length, std::size_t value_length);

  std::uint64_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  std::size_t key_length() const { return read_length(0); }
  std::span<const std::uint8_t> key() const;
  // The key bytes for rewriting stones in place; the key's length cannot change through it.
  std::span<std::uint8_t> mutable_key();

  std::size_t value_length() const { return read_length(value_length_offset()); }
  std::span<const std::uint8_t> value() const;

  // Read with the tolerance for short values: label needs 1 value byte, score and depth need 5.
  std::uint8_t label() const;
  std::int16_t score() const;
  std::uint16_t depth() const;

  // Each first enlarges a value of 4 bytes or fewer to exactly 5, zero-filling the new bytes.
  void set_label(std::uint8_t label);
  void set_score(std::int16_t score);
  void set_depth(std::uint16_t depth);

  // Byte-identical records (key order compares keys only: see compare_keys).
  bool operator==(const DbRecord&) const = default;

 private:
  std::size_t value_length_offset() const { return kLengthFieldBytes + key_length(); }
  std::size_t value_offset() const { return value_length_offset() + kLengthFieldBytes; }
  std::size_t read_length(std::size_t offset) const;
  void ensure_value_fields();
  void write_value_u16(std::size_t value_position, std::uint16_t number);

  std::vector<std::uint8_t> bytes_;
};

// The same fields read straight from a record's bytes as a file holds them (a well-formed
// record: its two length fields agree with the span's size).
std::span<const std::uint8_t> record_key(std::span<const std::uint8_t> record);
std::uint8_t record_label(std::span<const std::uint8_t> record);
std::int16_t record_score(std::span<const std::uint8_t> record);
std::uint16_t record_depth(std::span<const std::uint8_t> record);

// Key order: a shorter key first, keys of equal length byte by byte as unsigned bytes. Values
// play no part, so two records with equal keys are equivalent whatever they hold.
std::strong_ordering compare_key_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
std::strong_ordering compare_keys(const DbRecord& a, const DbRecord& b);
inline bool key_less(const DbRecord& a, const DbRecord& b) { return compare_keys(a, b) < 0; }

// The canonical record of the position reached by `moves` in play order on a board of the given
// size, with a 5-byte zero value. Colour bits of the moves are ignored. A list longer than a key
// can hold (kMaxRecordStones) keeps only its first kMaxRecordStones moves; no game reaches that.
// The key's kind byte is the rule's value, so a result learned under one rule never answers a
// query under another, and files written before there were rules read as freestyle (kind 0).
DbRecord make_db_record(std::span<const Move> moves, int height, int width, Rule rule = Rule::freestyle);

}  // namespace korvel
