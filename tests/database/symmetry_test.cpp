/*
 * Checks that symmetric positions end up with one and the same record. canonicalize is compared
 * with a slower reference that runs transform_key for each symmetry number and keeps the smallest
 * key. transform_key has its own table of expected stone positions, and random positions are also
 * flipped and transposed as move lists, so the result does not rest on the numbered symmetries
 * alone. Fixed seeds make the generators repeat their sequence.
 */
#include "database/symmetry.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "database/record_test_util.h"

namespace korvel {
namespace {

using test::Bytes;
using test::bytes_of;

Bytes key_bytes(const DbRecord& record) { return Bytes(record.key().begin(), record.key().end()); }

// The literal method: eight transformed copies, the first in key order wins.
DbRecord reference_canonical(const DbRecord& record) {
  DbRecord best = record;
  // Symmetry 0 moves no stone but still sorts the groups and masks coordinates; without this call
  // an unsorted input would compete with its raw bytes.
  transform_key(best, 0);
  for (int s = 1; s < kSymmetryCount; ++s) {
    DbRecord image = record;
    transform_key(image, s);
    if (key_less(image, best)) best = image;
  }
  return best;
}

// The key of a move list in play order, unsorted, written here independently of make_db_record.
Bytes raw_key(const std::vector<Move>& moves, int height, int width) {
  Bytes key = bytes_of({0, height, width});
  // Even indexes, the stones of whoever moved first, go before the odd ones: moves a, b, c are
  // written a, c, b.
  for (std::size_t parity = 0; parity < 2; ++parity) {
    for (std::size_t i = parity; i < moves.size(); i += 2) {
      key.push_back(static_cast<std::uint8_t>(point_y(moves[i])));
      key.push_back(static_cast<std::uint8_t>(point_x(moves[i])));
    }
  }
  return key;
}

TEST(TransformKey, MapsAStoneByEachSymmetry) {
  struct Case {
    int height;
    int width;
    int symmetry;
    int x;  // where the stone at x 1, y 2 goes
    int y;
  };
  // Symmetries 3, 4, 6 and 7 exchange rows and columns, so on a 20x15 board they leave the stone
  // in place. The others only flip: symmetry 1 takes y 2 to 14 - 2 = 12 on 15 rows and to 19 - 2 =
  // 17 on 20.
  const Case cases[] = {
      {15, 15, 0, 1, 2},  {15, 15, 1, 1, 12}, {15, 15, 2, 13, 2}, {15, 15, 3, 2, 1},
      {15, 15, 4, 12, 13}, {15, 15, 5, 13, 12}, {15, 15, 6, 2, 13}, {15, 15, 7, 12, 1},
      {20, 15, 1, 1, 17}, {20, 15, 2, 13, 2}, {20, 15, 5, 13, 17},
      {20, 15, 3, 1, 2},  {20, 15, 4, 1, 2},  {20, 15, 6, 1, 2},  {20, 15, 7, 1, 2},
  };
  for (const Case& c : cases) {
    DbRecord record(bytes_of({0, c.height, c.width, 2, 1}), bytes_of({'w'}));
    transform_key(record, c.symmetry);
    EXPECT_EQ(key_bytes(record), bytes_of({0, c.height, c.width, c.y, c.x}))
        << c.height << "x" << c.width << " symmetry " << c.symmetry;
    EXPECT_EQ(record.value_length(), 1u);
  }
}

TEST(TransformKey, SortsEachGroupApartAndMasksCoordinates) {
  // Three stones: first group {(y 9, x 1), (y 3, x 4)}, second group {(y 0, x 0)}; one first-group
  // stone carries out-of-range bytes that reduce to row 1, column 5.
  DbRecord record(bytes_of({0, 15, 15, 9, 1, 0x21, 0x45, 0, 0}), Bytes(kValueBytes, 0));
  transform_key(record, 0);
  EXPECT_EQ(key_bytes(record), bytes_of({0, 15, 15, 1, 5, 9, 1, 0, 0}));
}

// A well-formed key has three header bytes and then whole row and column pairs. Lengths 0, 1 and 2
// lack a full header, and 4 and 6 leave half a pair over.
TEST(Canonicalize, LeavesKeysOfNoStoneShapeUnchanged) {
  const Bytes keys[] = {{}, bytes_of({0}), bytes_of({0, 15}), bytes_of({0, 15, 15, 9}),
                        bytes_of({0, 15, 15, 9, 9, 1})};
  for (const Bytes& key : keys) {
    const DbRecord original(key, bytes_of({'w', 1, 2, 3, 4}));
    DbRecord canonical = original;
    canonicalize(canonical);
    EXPECT_EQ(canonical, original) << key.size();
    for (int s = 0; s < kSymmetryCount; ++s) {
      DbRecord transformed = original;
      transform_key(transformed, s);
      EXPECT_EQ(transformed, original) << key.size() << " symmetry " << s;
    }
  }
}

// The board's symmetries built from flips and a transposition, independently of the numbered
// table: a rectangle has the four without the transposition.
std::vector<std::vector<Move>> images_of(const std::vector<Move>& moves, int height, int width) {
  std::vector<std::vector<Move>> images;
  const int transpositions = height == width ? 2 : 1;
  for (int transpose = 0; transpose < transpositions; ++transpose) {
    for (int flip_x = 0; flip_x < 2; ++flip_x) {
      for (int flip_y = 0; flip_y < 2; ++flip_y) {
        std::vector<Move>& image = images.emplace_back();
        for (Move m : moves) {
          int x = point_x(m);
          int y = point_y(m);
          // The swap comes before the flips, so these act on the image's own axes; it runs only
          // when height equals width.
          if (transpose) std::swap(x, y);
          if (flip_x) x = width - 1 - x;
          if (flip_y) y = height - 1 - y;
          image.push_back(make_point(x, y));
        }
      }
    }
  }
  return images;
}

// Shuffling all squares and keeping the front gives distinct stones; a count above the number of
// squares yields a full board.
std::vector<Move> random_position(std::mt19937& rng, int height, int width, int stones) {
  std::vector<Move> squares;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) squares.push_back(make_point(x, y));
  }
  std::shuffle(squares.begin(), squares.end(), rng);
  squares.resize(static_cast<std::size_t>(std::min(stones, height * width)));
  return squares;
}

TEST(Canonicalize, EveryImageOfAPositionGivesTheSameRecord) {
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> side(kMinBoardSize, kMaxBoardSize);
  std::uniform_int_distribution<int> stone_count(0, 60);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr int kPositions = 400;
  for (int trial = 0; trial < kPositions; ++trial) {
    const int height = side(rng);
    // Even trials force a square board, the only shape with all eight symmetries, which two random
    // sides would seldom give.
    const int width = trial % 2 == 0 ? height : side(rng);
    const std::vector<Move> moves = random_position(rng, height, width, stone_count(rng));
    // One byte longer than kValueBytes, so the tail past the depth must survive as well.
    const Bytes value = {static_cast<std::uint8_t>(byte(rng)), 7, 0, 9, 0, static_cast<std::uint8_t>(byte(rng))};

    DbRecord canonical(raw_key(moves, height, width), value);
    canonicalize(canonical);
    SCOPED_TRACE(testing::Message() << height << "x" << width << ", " << moves.size() << " stones");
    EXPECT_EQ(canonical, reference_canonical(DbRecord(raw_key(moves, height, width), value)));
    EXPECT_EQ(Bytes(canonical.value().begin(), canonical.value().end()), value);
    // make_db_record writes a zero value, so only the keys can match.
    EXPECT_EQ(key_bytes(make_db_record(moves, height, width)), key_bytes(canonical));

    // Canonicalizing twice must change nothing more.
    DbRecord again = canonical;
    canonicalize(again);
    EXPECT_EQ(again, canonical);

    const auto images = images_of(moves, height, width);
    EXPECT_EQ(images.size(), height == width ? 8u : 4u);
    for (const std::vector<Move>& image : images) {
      DbRecord image_record(raw_key(image, height, width), value);
      canonicalize(image_record);
      EXPECT_EQ(image_record, canonical);
    }
  }
}

TEST(Canonicalize, HandlesKeysLongerThanAnyBoardHolds) {
  // More stones than the stack work space takes: the key of a damaged or foreign record.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coordinate(0, 31);
  Bytes key = bytes_of({0, 20, 20});
  // Coordinates run to 31 under a 20x20 header, and 1500 pairs drawn from 32 * 32 = 1024 must
  // repeat some, so off-board and duplicate stones are covered too.
  constexpr int kStones = 1500;
  for (int i = 0; i < 2 * kStones; ++i) key.push_back(static_cast<std::uint8_t>(coordinate(rng)));
  DbRecord record(key, Bytes(kValueBytes, 0));
  const DbRecord expected = reference_canonical(record);
  canonicalize(record);
  EXPECT_EQ(record, expected);
}

}  // namespace
}  // namespace korvel
