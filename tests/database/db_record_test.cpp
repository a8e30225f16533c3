/*
 * Pins down the byte layout of a database record, the access to its value fields and the order of
 * its keys. A record is one run of bytes: a two-byte key length, the key, a two-byte value length
 * and the value, with lengths stored low byte first. Expected bytes are written out by hand, so a
 * change in layout, canonical form or clamping shows up here. Records come either from moves
 * through make_db_record or from raw key and value bytes, which allows values too short or too
 * long for the usual five bytes.
 */
#include "database/db_record.h"

#include <compare>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "database/record_test_util.h"

namespace korvel {
namespace {

using test::Bytes;
using test::bytes_of;
using test::moves_of;

// Copies the bytes so that they can be compared as a container. The two calls to bytes() must
// refer to the same storage for the iterators to form one range.
Bytes bytes_of_record(const DbRecord& record) { return Bytes(record.bytes().begin(), record.bytes().end()); }

// make_db_record ends in the canonical form, so these are also the canonical keys' examples.
TEST(MakeDbRecord, LaysOutCanonicalKeyAndZeroValue) {
  struct Case {
    const char* name;
    std::vector<Move> moves;
    int height;
    int width;
    Bytes expected;
  };
  // After the key length come kind, height, width and then each stone as row and column, although
  // moves are given column first. The first player's stones precede the second's, whatever the
  // order of play. For {17, 4} on 6 rows and 20 columns both axes are mirrored: row 5 - 4 = 1,
  // column 19 - 17 = 2, and the key length is 3 + 2 = 5.
  const Case cases[] = {
      {"empty 15x15", {}, 15, 15, bytes_of({0x03, 0, 0, 0x0f, 0x0f, 0x05, 0, 0, 0, 0, 0, 0})},
      {"two stones, columns mirrored", moves_of({{7, 7}, {8, 6}}), 15, 15,
       bytes_of({0x07, 0, 0, 0x0f, 0x0f, 7, 7, 6, 6, 0x05, 0, 0, 0, 0, 0, 0})},
      {"other diagonal", moves_of({{7, 7}, {8, 6}, {9, 9}}), 15, 15,
       bytes_of({0x09, 0, 0, 0x0f, 0x0f, 5, 5, 7, 7, 6, 8, 0x05, 0, 0, 0, 0, 0, 0})},
      {"20 rows, 15 columns keep their key", moves_of({{3, 1}, {4, 2}}), 20, 15,
       bytes_of({0x07, 0, 0, 0x14, 0x0f, 1, 3, 2, 4, 0x05, 0, 0, 0, 0, 0, 0})},
      {"6 rows, 20 columns", moves_of({{17, 4}}), 6, 20,
       bytes_of({0x05, 0, 0, 0x06, 0x14, 1, 2, 0x05, 0, 0, 0, 0, 0, 0})},
      {"colour bits ignored", {make_point(7, 7) | kColorBits1, make_point(8, 6) | kColorBits2}, 15, 15,
       bytes_of({0x07, 0, 0, 0x0f, 0x0f, 7, 7, 6, 6, 0x05, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    const DbRecord record = make_db_record(c.moves, c.height, c.width);
    EXPECT_EQ(bytes_of_record(record), c.expected) << c.name;
    EXPECT_EQ(record.size(), c.expected.size()) << c.name;
  }
}

// The rule is the key's kind byte: the same stones under two rules are two records, and a file
// written before there were rules (kind 0) reads as freestyle.
TEST(MakeDbRecord, TheRuleIsTheKindByte) {
  const std::vector<Move> moves = moves_of({{7, 7}, {8, 6}});
  // Renju is 4 and not 2, so the kinds are spelled out instead of being counted from the row.
  const std::pair<Rule, std::uint8_t> kinds[] = {{Rule::freestyle, 0}, {Rule::standard, 1}, {Rule::renju, 4}};
  for (const auto& [rule, kind] : kinds) {
    Bytes expected = bytes_of({0x07, 0, kind, 0x0f, 0x0f, 7, 7, 6, 6, 0x05, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(bytes_of_record(make_db_record(moves, 15, 15, rule)), expected) << rule_name(rule);
  }
  // Without a rule argument the record is a freestyle one, so these two keys differ in the kind
  // byte alone.
  EXPECT_TRUE(compare_keys(make_db_record(moves, 15, 15, Rule::renju), make_db_record(moves, 15, 15)) != 0);
}

TEST(DbRecord, OverlongFieldsAreCutSoTheRecordStaysWellFormed) {
  // One point repeated is enough here, since only the lengths are checked. The 4 added to the
  // sizes below is the two length fields.
  const std::vector<Move> moves(kMaxRecordStones + 10, make_point(3, 4));
  const DbRecord from_moves = make_db_record(moves, 20, 20);
  EXPECT_EQ(from_moves.key_length(), kMaxFieldLength);
  EXPECT_EQ(from_moves.value_length(), kValueBytes);
  EXPECT_EQ(from_moves.size(), kMaxFieldLength + kValueBytes + 4);

  // Key and value are cut independently, each to the same limit.
  const DbRecord from_fields(Bytes(kMaxFieldLength + 1, 1), Bytes(kMaxFieldLength + 7, 2));
  EXPECT_EQ(from_fields.key_length(), kMaxFieldLength);
  EXPECT_EQ(from_fields.value_length(), kMaxFieldLength);
  EXPECT_EQ(from_fields.size(), 2 * kMaxFieldLength + 4);
}

TEST(DbRecord, ReadsShortValuesWithTolerance) {
  struct Case {
    Bytes value;
    std::uint8_t label;
    std::int16_t score;
    std::uint16_t depth;
  };
  // Score and depth are read only when all five bytes are there: the four-byte value holds both
  // score bytes and still gives 0. The label needs just the first byte. Numbers are stored low
  // byte first, so 0x0c, 0x83 is 0x830c = 33548, which as a signed 16-bit score is 33548 - 65536 =
  // -31988.
  const Case cases[] = {
      {{}, 0, 0, 0},
      {bytes_of({'w'}), 'w', 0, 0},
      {bytes_of({'l', 0x01, 0x02, 0x03}), 'l', 0, 0},
      {bytes_of({'w', 0x0c, 0x83, 0x34, 0x12}), 'w', -31988, 0x1234},
      {bytes_of({255, 0x78, 0x00, 0x0c, 0x00, 0xaa, 0xbb}), 255, 120, 12},
  };
  const Bytes key = bytes_of({0, 15, 15});
  for (const Case& c : cases) {
    const DbRecord record(key, c.value);
    EXPECT_EQ(record.label(), c.label) << c.value.size();
    EXPECT_EQ(record.score(), c.score) << c.value.size();
    EXPECT_EQ(record.depth(), c.depth) << c.value.size();
  }
}

TEST(DbRecord, SettersEnlargeShortValuesToFiveBytes) {
  const Bytes key = bytes_of({0, 15, 15, 7, 7});
  const Bytes short_values[] = {{}, bytes_of({'l'}), bytes_of({'l', 0x01, 0x02, 0x03})};
  for (const Bytes& value : short_values) {
    DbRecord with_score(key, value);
    with_score.set_score(-120);
    // Bytes already present survive the growth and the new ones are zero. As -120 is 0xff88, {'l',
    // 1, 2, 3} becomes {'l', 0x88, 0xff, 3, 0}.
    Bytes expected = value;
    expected.resize(kValueBytes, 0);
    expected[1] = 0x88;
    expected[2] = 0xff;
    EXPECT_EQ(Bytes(with_score.value().begin(), with_score.value().end()), expected) << value.size();
    EXPECT_EQ(with_score.size(), key.size() + kValueBytes + 4);

    DbRecord with_label(key, value);
    with_label.set_label('w');
    EXPECT_EQ(with_label.value_length(), kValueBytes);
    EXPECT_EQ(with_label.label(), 'w');

    DbRecord with_depth(key, value);
    // The largest depth must come back unsigned, not as -1.
    with_depth.set_depth(65535);
    EXPECT_EQ(with_depth.value_length(), kValueBytes);
    EXPECT_EQ(with_depth.depth(), 65535);
    EXPECT_EQ(with_depth.label(), value.empty() ? 0 : 'l');
  }
}

TEST(DbRecord, SettersKeepTheUninterpretedRestOfALongValue) {
  // Seven bytes, two more than the setters know about; 0xaa and 0xbb must stay in place and the
  // length must not shrink to five.
  DbRecord record(bytes_of({0, 15, 15}), bytes_of({0, 0, 0, 0, 0, 0xaa, 0xbb}));
  record.set_label('l');
  record.set_score(-32768);
  record.set_depth(40);
  EXPECT_EQ(Bytes(record.value().begin(), record.value().end()),
            bytes_of({'l', 0x00, 0x80, 40, 0, 0xaa, 0xbb}));
  EXPECT_EQ(record.score(), -32768);
}

TEST(CompareKeys, OrdersByLengthThenUnsignedBytesIgnoringValues) {
  struct Case {
    Bytes a;
    Bytes b;
    std::strong_ordering expected;
  };
  // Length decides first, so {0, 20, 20} sorts before the longer {0, 5, 5, 0, 0} despite its
  // larger second byte. The 0x80 against 0x7f pair would come out reversed if bytes were compared
  // as signed.
  const Case cases[] = {
      {bytes_of({0, 20, 20}), bytes_of({0, 5, 5, 0, 0}), std::strong_ordering::less},
      {bytes_of({0, 15, 15, 0x80, 0}), bytes_of({0, 15, 15, 0x7f, 0xff}), std::strong_ordering::greater},
      {bytes_of({0, 15, 15, 7, 7}), bytes_of({0, 15, 15, 7, 8}), std::strong_ordering::less},
      {bytes_of({0, 15, 15, 7, 7}), bytes_of({0, 15, 15, 7, 7}), std::strong_ordering::equal},
      {bytes_of({}), bytes_of({0}), std::strong_ordering::less},
  };
  for (const Case& c : cases) {
    // The values always differ, so the pair with equal keys can only compare equal if values are
    // ignored.
    const DbRecord a(c.a, bytes_of({'w', 1, 2, 3, 4}));
    const DbRecord b(c.b, bytes_of({}));
    EXPECT_EQ(compare_keys(a, b), c.expected);
    // Comparing 0 with an ordering reverses it: less becomes greater, and equal stays equal.
    EXPECT_EQ(compare_keys(b, a), 0 <=> c.expected);
    EXPECT_EQ(key_less(a, b), c.expected < 0);
  }
}

}  // namespace
}  // namespace korvel
