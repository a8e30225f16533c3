#include "database/symmetry.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace korvel {
namespace {

// A stone as x + 32 * y with both coordinates below 32: ordering these codes is ordering the
// (y, x) byte pairs of the key, so two images compare like their keys without being written out.
using StoneCode = std::uint16_t;

constexpr int kCoordinateMask = 31;
// Work space on the stack for keys up to this many stones (a full 20 x 20 board has 400); longer
// keys, which only damaged or foreign files carry, fall back to the heap.
constexpr std::size_t kInlineStones = 512;

struct KeyShape {
  int height;
  int width;
  std::size_t stones;
  std::size_t first_group;  // ceil(stones / 2)
  bool square;
};

std::optional<KeyShape> key_shape(std::span<const std::uint8_t> key) {
  if (key.size() < kKeyHeaderBytes || key.size() % 2 == 0) return std::nullopt;
  const std::size_t stones = (key.size() - kKeyHeaderBytes) / kStoneBytes;
  const int height = key[kKeyHeightOffset];
  const int width = key[kKeyWidthOffset];
  return KeyShape{height, width, stones, (stones + 1) / 2, height == width};
}

// The symmetries that exchange rows and columns; a rectangle has none of them.
constexpr bool swaps_axes(int symmetry) {
  return symmetry == 3 || symmetry == 4 || symmetry == 6 || symmetry == 7;
}

StoneCode map_stone(int x, int y, int h, int w, int symmetry) {
  int mx = x;
  int my = y;
  switch (symmetry) {
    case 1: my = h - 1 - y; break;
    case 2: mx = w - 1 - x; break;
    case 3: mx = y; my = x; break;
    case 4: mx = w - 1 - y; my = w - 1 - x; break;
    case 5: mx = w - 1 - x; my = h - 1 - y; break;
    case 6: mx = y; my = w - 1 - x; break;
    case 7: mx = w - 1 - y; my = x; break;
    default: break;
  }
  return static_cast<StoneCode>(make_point(mx & kCoordinateMask, my & kCoordinateMask));
}

// The key's stones under `symmetry`, each group sorted, into `image` (one code per stone).
void image_of(std::span<const std::uint8_t> key, const KeyShape& shape, int symmetry,
              std::span<StoneCode> image) {
  if (!shape.square && swaps_axes(symmetry)) symmetry = 0;
  const std::uint8_t* stone = key.data() + kKeyHeaderBytes;
  for (StoneCode& code : image) {
    code = map_stone(stone[1], stone[0], shape.height, shape.width, symmetry);
    stone += kStoneBytes;
  }
  std::sort(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(shape.first_group));
  std::sort(image.begin() + static_cast<std::ptrdiff_t>(shape.first_group), image.end());
}

void write_stones(std::span<std::uint8_t> key, std::span<const StoneCode> stones) {
  std::uint8_t* stone = key.data() + kKeyHeaderBytes;
  for (const StoneCode code : stones) {
    stone[0] = static_cast<std::uint8_t>(point_y(code));
    stone[1] = static_cast<std::uint8_t>(point_x(code));
    stone += kStoneBytes;
  }
}

// Runs `work` on `count` codes of scratch space, on the stack whenever the key is of a real game.
template <typename Work>
void with_stone_buffer(std::size_t count, Work&& work) {
  if (count <= kInlineStones * 2) {
    std::array<StoneCode, kInlineStones * 2> buffer;
    work(std::span(buffer).first(count));
  } else {
    std::vector<StoneCode> buffer(count);
    work(std::span(buffer));
  }
}

}  // namespace

void transform_key(DbRecord& record, int symmetry) {
  const std::span<std::uint8_t> key = record.mutable_key();
  const std::optional<KeyShape> shape = key_shape(key);
  if (!shape) return;
  with_stone_buffer(shape->stones, [&](std::span<StoneCode> image) {
    image_of(key, *shape, symmetry, image);
    write_stones(key, image);
  });
}

// Equivalent to transforming eight copies of the record and keeping the first in key order, but
// without the copies: all images share the header and the length, so only the sorted stone codes
// are compared, and only the winner is written back.
void canonicalize(DbRecord& record) {
  const std::span<std::uint8_t> key = record.mutable_key();
  const std::optional<KeyShape> shape = key_shape(key);
  if (!shape) return;
  with_stone_buffer(2 * shape->stones, [&](std::span<StoneCode> buffer) {
    std::span<StoneCode> best = buffer.first(shape->stones);
    std::span<StoneCode> image = buffer.last(shape->stones);
    image_of(key, *shape, 0, best);
    for (int symmetry = 1; symmetry < kSymmetryCount; ++symmetry) {
      if (!shape->square && swaps_axes(symmetry)) continue;  // the same image as symmetry 0
      image_of(key, *shape, symmetry, image);
      if (std::lexicographical_compare(image.begin(), image.end(), best.begin(), best.end())) std::swap(image, best);
    }
    write_stones(key, best);
  });
}

}  // namespace korvel
