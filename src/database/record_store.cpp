/*
 * Holds database records as raw bytes and finds them through sorted indexes of fixed-size entries.
 * Loading walks the image twice, once to count complete records and once to build an entry for
 * each, then sorts and removes duplicates only if the keys are not strictly ascending. A merge
 * first looks for the key in the main index and the pending one; a hit can only redirect that
 * entry to newly appended bytes, while a miss adds a pending entry. So a key has one entry across
 * both indexes, and for_each can walk them together to size and write a new image.
 */
#include "database/record_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace korvel {
namespace {

constexpr std::size_t kCountBytes = 4;
constexpr std::uint32_t kAddedFlag = 0x8000'0000u;
// The low 31 bits hold the offset, so bytes past 2^31 in either block could not be addressed.
constexpr std::uint32_t kOffsetMask = ~kAddedFlag;
constexpr int kBitsPerByte = 8;
constexpr std::size_t kHeadKeyBytes = 6;
constexpr std::size_t kTailKeyBytes = 8;
constexpr std::size_t kPrefixKeyBytes = kHeadKeyBytes + kTailKeyBytes;
constexpr int kHeadLengthShift = 48;

bool is_proven(std::uint8_t label) { return label == kLabelWin || label == kLabelLoss; }

int score_magnitude(std::span<const std::uint8_t> record) { return std::abs(static_cast<int>(record_score(record))); }

std::uint32_t read_u32(const std::uint8_t* at) {
  std::uint32_t number = 0;
  // Least significant byte first: the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513. write_u32 is the
  // exact inverse.
  for (std::size_t i = kCountBytes; i-- > 0;) number = (number << kBitsPerByte) | at[i];
  return number;
}

void write_u32(std::uint8_t* at, std::uint32_t number) {
  for (std::size_t i = 0; i < kCountBytes; ++i) at[i] = static_cast<std::uint8_t>(number >> (kBitsPerByte * i));
}

std::size_t read_u16(const std::uint8_t* at) { return static_cast<std::size_t>(at[0] | (at[1] << kBitsPerByte)); }

// The size of the complete record at `offset`, or 0 when the image ends inside it.
std::size_t record_size_at(std::span<const std::uint8_t> image, std::size_t offset) {
  // `offset` must not exceed the image size, or this unsigned subtraction wraps. Each length field
  // is then checked to lie inside the image before it is read.
  const std::size_t left = image.size() - offset;
  if (left < kLengthFieldBytes) return 0;
  const std::size_t key = read_u16(image.data() + offset);
  if (left < 2 * kLengthFieldBytes + key) return 0;
  const std::size_t value = read_u16(image.data() + offset + kLengthFieldBytes + key);
  const std::size_t size = 2 * kLengthFieldBytes + key + value;
  return left < size ? 0 : size;
}

}  // namespace

bool replaces_stored(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> incoming) {
  if (is_proven(record_label(stored))) {
    return is_proven(record_label(incoming)) && score_magnitude(incoming) > score_magnitude(stored);
  }
  if (is_proven(record_label(incoming))) return true;
  return record_depth(incoming) > record_depth(stored);
}

ByteBlock ByteBlock::allocate(std::size_t size) {
  ByteBlock block;
  // malloc(0) may return a non-null pointer, so size 0 is answered here and allocated() stays
  // false for it.
  if (size == 0) return block;
  block.bytes_.reset(static_cast<std::uint8_t*>(std::malloc(size)));
  if (block.bytes_ != nullptr) block.size_ = size;
  return block;
}

template <typename T>
T* RecordStore::PlainAllocator<T>::allocate(std::size_t n) {
  // Without this check the product could wrap and yield a block far smaller than asked for.
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  T* p = static_cast<T*>(std::malloc(n * sizeof(T)));
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

RecordStore::Entry RecordStore::entry_for(std::span<const std::uint8_t> key, std::uint32_t where) {
  auto byte = [&](std::size_t i) -> std::uint64_t { return i < key.size() ? key[i] : 0; };
  Entry entry{};
  // With the length in the top bits, shorter keys sort before longer ones whatever their bytes.
  // The first key byte comes next, so integer order equals byte order: the key 0F 0F 07 gives head
  // 0x00030F0F07000000 and tail 0.
  entry.head = static_cast<std::uint64_t>(key.size()) << kHeadLengthShift;
  for (std::size_t i = 0; i < kHeadKeyBytes; ++i) entry.head |= byte(i) << (kBitsPerByte * (kHeadKeyBytes - 1 - i));
  for (std::size_t i = 0; i < kTailKeyBytes; ++i)
    entry.tail |= byte(kHeadKeyBytes + i) << (kBitsPerByte * (kTailKeyBytes - 1 - i));
  entry.where = where;
  return entry;
}

// The span points into the block itself. One into added_ is invalidated when append_added makes
// that vector grow.
std::span<const std::uint8_t> RecordStore::record_at(std::uint32_t where) const {
  const std::span<const std::uint8_t> block =
      (where & kAddedFlag) != 0 ? std::span<const std::uint8_t>(added_) : std::span<const std::uint8_t>(base_.span());
  const std::size_t offset = where & kOffsetMask;
  return block.subspan(offset, record_size_at(block, offset));
}

int RecordStore::order(const Entry& a, const Entry& b, const std::span<const std::uint8_t>* b_key) const {
  if (a.head != b.head) return a.head < b.head ? -1 : 1;
  if (a.tail != b.tail) return a.tail < b.tail ? -1 : 1;
  // Equal heads mean equal lengths, so one length serves both keys. Up to 14 bytes the prefix
  // holds the whole key and nothing more is read; a 17-byte key leaves 3 bytes for memcmp.
  const std::size_t length = a.head >> kHeadLengthShift;
  if (length <= kPrefixKeyBytes) return 0;
  const std::span<const std::uint8_t> ka = key_of(a);
  const std::span<const std::uint8_t> kb = b_key != nullptr ? *b_key : key_of(b);
  return std::memcmp(ka.data() + kPrefixKeyBytes, kb.data() + kPrefixKeyBytes, length - kPrefixKeyBytes);
}

// Requires `index` to be sorted by order(). When every entry in the range is before the probe the
// result is `high`, so callers check the slot against the size before reading it.
std::size_t RecordStore::lower_bound(const Index& index, const Entry& probe, std::span<const std::uint8_t> key,
                                     std::size_t low, std::size_t high) const {
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (order(index[middle], probe, &key) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::size_t RecordStore::lower_bound_main(const Entry& probe, std::span<const std::uint8_t> key) const {
  // Entries before a fence with a smaller prefix are all before the probe; entries from a fence
  // with a larger prefix on are all after it.
  const Fence prefix{probe.head, probe.tail};
  // With 100 entries the fences stand at 0, 32, 64 and 96. A prefix strictly between the second
  // and third fence gives low 32 and high 64. Fences equal to the prefix fall inside the range,
  // because their full keys may lie on either side of the probe. Past the last fence, high would
  // be 128 and is cut to 100.
  const auto first_not_smaller = std::lower_bound(fences_.begin(), fences_.end(), prefix);
  const auto first_larger = std::upper_bound(first_not_smaller, fences_.end(), prefix);
  const std::size_t low =
      first_not_smaller == fences_.begin() ? 0 : static_cast<std::size_t>(first_not_smaller - fences_.begin() - 1) * kFenceStride;
  const std::size_t high = std::min(index_.size(), static_cast<std::size_t>(first_larger - fences_.begin()) * kFenceStride);
  return lower_bound(index_, probe, key, low, high);
}

// Must run after any change to the order or number of entries in index_, since lower_bound_main
// trusts the fences. Changing only an entry's `where` for the same key needs no rebuild.
void RecordStore::rebuild_fences() {
  fences_.clear();
  fences_.reserve(index_.size() / kFenceStride + 1);
  for (std::size_t i = 0; i < index_.size(); i += kFenceStride) fences_.push_back(Fence{index_[i].head, index_[i].tail});
}

bool RecordStore::adopt_image(ByteBlock image, ImageCheck& check, std::uint64_t memory_limit) {
  check = ImageCheck{};
  const std::span<const std::uint8_t> bytes = image.span();
  if (bytes.size() < kCountBytes) {
    check.complete = false;
    check.problem = bytes.empty() ? "the file is empty" : "the record count is cut short";
  } else {
    check.announced = read_u32(bytes.data());
  }
  // First count the records, so that the index is allocated once and at its final size.
  std::size_t found = 0;
  // An image shorter than the count skips this loop and ends as an empty store with check.complete
  // false; that alone does not make the result false.
  std::size_t end = kCountBytes;
  while (end < bytes.size()) {
    const std::size_t size = record_size_at(bytes, end);
    if (size == 0) break;
    end += size;
    ++found;
  }
  // Only the first problem found is reported: a cut record takes precedence over a wrong count,
  // which it would usually cause as well.
  if (check.complete && end != bytes.size()) {
    check.complete = false;
    check.problem = "record " + std::to_string(found + 1) + " is cut short at byte " + std::to_string(end);
  } else if (check.complete && found != check.announced) {
    check.complete = false;
    check.problem = "it announces " + std::to_string(check.announced) + " records but holds " + std::to_string(found);
  }

  // The old contents go before the limit and allocation checks, so that either failure leaves the
  // store empty.
  index_.clear();
  pending_.clear();
  fences_.clear();
  added_.clear();
  base_ = ByteBlock{};
  check.memory_bytes = memory_for(bytes.size(), found);
  // The default limit of 2^28 bytes also keeps each offset in the image within the 31 bits of
  // `where`.
  if (check.memory_bytes > memory_limit) return false;
  try {
    index_.reserve(found);
    fences_.reserve(found / kFenceStride + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t offset = kCountBytes; index_.size() < found; offset += record_size_at(bytes, offset))
    index_.push_back(entry_for(record_key(bytes.subspan(offset)), static_cast<std::uint32_t>(offset)));
  // The block must be in place before the first order() call below, which may read keys through
  // base_.
  base_ = std::move(image);

  // Equal neighbours count as out of order too, so a file with repeated keys takes the sorting
  // path even when it is otherwise ascending.
  const auto not_before = [&](const Entry& a, const Entry& b) { return order(a, b) >= 0; };
  if (std::adjacent_find(index_.begin(), index_.end(), not_before) == index_.end()) {
    rebuild_fences();
    return true;
  }

  // A foreign or hand-made file: sort it (stable, so of repeated keys the earlier is "stored")
  // and keep one record per key.
  check.was_sorted = false;
  std::stable_sort(index_.begin(), index_.end(), [&](const Entry& a, const Entry& b) { return order(a, b) < 0; });
  std::size_t kept = 0;
  // Compacts in place: `kept` never passes `i`, so no unread entry is overwritten. Keys A, B, B, C
  // leave three entries, with the better B in the second slot.
  for (std::size_t i = 0; i < index_.size(); ++i) {
    if (kept > 0 && order(index_[kept - 1], index_[i]) == 0) {
      if (replaces_stored(record_at(index_[kept - 1].where), record_at(index_[i].where))) index_[kept - 1] = index_[i];
    } else {
      index_[kept++] = index_[i];
    }
  }
  index_.resize(kept);
  rebuild_fences();
  return true;
}

std::span<const std::uint8_t> RecordStore::find(std::span<const std::uint8_t> key) const {
  // The probe's `where` is a dummy; the key is passed along to order() so that it is never
  // followed.
  const Entry probe = entry_for(key, 0);
  std::size_t slot = lower_bound_main(probe, key);
  if (slot < index_.size() && order(index_[slot], probe, &key) == 0) return record_at(index_[slot].where);
  slot = lower_bound(pending_, probe, key, 0, pending_.size());
  if (slot < pending_.size() && order(pending_[slot], probe, &key) == 0) return record_at(pending_[slot].where);
  return {};
}

// `record` must not point into added_ itself, as inserting a vector's own range is not allowed.
// Bytes of a replaced record stay in their block, unreferenced.
std::uint32_t RecordStore::append_added(std::span<const std::uint8_t> record) {
  const auto offset = static_cast<std::uint32_t>(added_.size());
  added_.insert(added_.end(), record.begin(), record.end());
  return offset | kAddedFlag;
}

void RecordStore::merge(std::span<const std::uint8_t> incoming) {
  const std::span<const std::uint8_t> key = record_key(incoming);
  const Entry probe = entry_for(key, 0);
  const std::size_t main_slot = lower_bound_main(probe, key);
  const std::size_t pending_slot = lower_bound(pending_, probe, key, 0, pending_.size());
  Entry* stored = main_slot < index_.size() && order(index_[main_slot], probe, &key) == 0 ? &index_[main_slot]
                  : pending_slot < pending_.size() && order(pending_[pending_slot], probe, &key) == 0
                      ? &pending_[pending_slot]
                      : nullptr;
  if (stored != nullptr) {
    // append_added touches neither index, so `stored` remains valid. The key is unchanged, hence
    // so are the entry's place and the fences.
    if (replaces_stored(record_at(stored->where), incoming)) stored->where = append_added(incoming);
    return;
  }
  Entry entry = probe;
  entry.where = append_added(incoming);
  // The indexes allocate with malloc, which does not call the new handler, so it is called here by
  // hand. If the fold fails, the new entry is already in pending_ and can be found.
  try {
    pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(pending_slot), entry);
    if (pending_.size() >= kPendingLimit) fold_pending();
  } catch (const std::bad_alloc&) {
    // Out of memory while playing: the engine's usual policy applies.
    if (std::new_handler handler = std::get_new_handler()) handler();
    throw;
  }
}

void RecordStore::fold_pending() {
  Index merged;
  // The only allocation that can fail for the merged index comes before index_ and pending_ are
  // changed. Until the move, the old and new index are both in memory.
  merged.reserve(index_.size() + pending_.size());
  std::merge(index_.begin(), index_.end(), pending_.begin(), pending_.end(), std::back_inserter(merged),
             [&](const Entry& a, const Entry& b) { return order(a, b) < 0; });
  index_ = std::move(merged);
  pending_.clear();
  rebuild_fences();
}

void RecordStore::merge_all(const RecordStore& other) {
  // `other` must be a different store, because merge changes the indexes and bytes that for_each
  // is walking.
  other.for_each([&](std::span<const std::uint8_t> record) { merge(record); });
}

std::uint64_t RecordStore::image_bytes() const {
  std::uint64_t total = kCountBytes;
  for_each([&](std::span<const std::uint8_t> record) { total += record.size(); });
  return total;
}

ByteBlock RecordStore::image() const {
  // The size must be exact, as the copy loop below has no bounds check. Two records of 12 and 9
  // bytes need 4 + 12 + 9 = 25.
  const auto total = static_cast<std::size_t>(image_bytes());
  ByteBlock image = ByteBlock::allocate(total);
  if (!image.allocated()) return image;
  write_u32(image.data(), static_cast<std::uint32_t>(size()));
  std::size_t at = kCountBytes;
  for_each([&](std::span<const std::uint8_t> record) {
    std::memcpy(image.data() + at, record.data(), record.size());
    at += record.size();
  });
  return image;
}

}  // namespace korvel
