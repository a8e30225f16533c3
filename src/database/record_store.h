#pragma once

// The records of a database in memory without a heap block per record. A loaded file stays one
// block (its bytes are already the records back to back) and an index in key order points into
// it; records merged later go to a second, growing block. Saving writes a new file image, which
// then becomes the one block, so replaced records do not pile up.
//
// Each index entry carries the first bytes of its key, so that a binary search compares entries
// that sit side by side in memory and reaches into the records (scattered over the block) only
// when those bytes are equal:
//
//   head (64 bits):   | key length (16) | key bytes 0-5 (48) |     zero-padded past the key's end
//   tail (64 bits):   | key bytes 6-13 (64) |
//   where (32 bits):  | in added block? (1) | byte offset of the record in its block (31) |
//
// A sparse copy of every kFenceStride-th prefix (head and tail) (small enough to stay in the cache) narrows each
// search to a short run of neighbouring entries before the index itself is touched.
//
// New keys wait in a small sorted side index and are folded into the main one in a single pass
// once there are kPendingLimit of them, so a merge never moves the whole index.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/db_record.h"

namespace korvel {

// Whether `incoming` replaces `stored` for one position: a proven result ('w' or 'l') is never
// replaced by an unproven one, of two proven results the larger score magnitude wins, of two
// unproven ones the deeper; on ties the stored record stays.
bool replaces_stored(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> incoming);

// A block of bytes from malloc, so that a size the system cannot give is an answer (empty)
// rather than the end of the process: files are outside input.
class ByteBlock {
 public:
  ByteBlock() = default;
  static ByteBlock allocate(std::size_t size);  // empty on failure (or when size is 0)
  std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> span() const { return {bytes_.get(), size_}; }
  bool allocated() const { return bytes_ != nullptr; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_ = 0;
};

// What reading a file image found.
struct ImageCheck {
  bool complete = true;     // every announced record read, nothing left over
  bool was_sorted = true;   // records came in key order without repeated keys
  std::uint32_t announced = 0;
  std::string problem;      // why it is not complete, for the error line
  std::uint64_t memory_bytes = 0;  // what the image and its index take (RecordStore::memory_for)
};

class RecordStore {
 public:
  // The most memory a loaded file may take, its image and its index together: with the hash
  // table and the search it must fit the memory a tournament grants the whole engine (350 MB at
  // Gomocup). Saving keeps to the same limit, so that every file the engine writes it can load.
  static constexpr std::uint64_t kMaxLoadBytes = std::uint64_t{256} << 20;

  // The memory a loaded file image of this size holding this many records takes.
  static std::uint64_t memory_for(std::uint64_t image_bytes, std::uint64_t records) {
    return image_bytes + records * sizeof(Entry);
  }

  RecordStore() = default;

  // Takes a file image (4-byte count, then records). Every complete record is kept, also past a
  // wrong count; a record cut short ends the reading. Records out of key order are sorted, and
  // of repeated keys the better result stays. False, with the store empty, when the image and
  // its index would take more than `memory_limit` (check.memory_bytes says how much they need)
  // or the index cannot be allocated.
  bool adopt_image(ByteBlock image, ImageCheck& check, std::uint64_t memory_limit = kMaxLoadBytes);

  std::size_t size() const { return index_.size() + pending_.size(); }
  // The records in key order.
  template <typename Visit>
  void for_each(Visit visit) const;

  // The stored record with this key, or an empty span.
  std::span<const std::uint8_t> find(std::span<const std::uint8_t> key) const;

  // Inserts the record in key order or keeps the better of it and the stored one.
  void merge(std::span<const std::uint8_t> record);
  // Merges every record of another store (the records on the disk, read back before a save).
  void merge_all(const RecordStore& other);

  // The file image of the records in key order; empty when it cannot be allocated.
  ByteBlock image() const;
  // The size of that image, without making it.
  std::uint64_t image_bytes() const;

  static constexpr std::size_t kPendingLimit = 2048;

 private:
  struct Entry {
    std::uint64_t head;
    std::uint64_t tail;
    std::uint32_t where;
  };
  // Index memory from malloc as well: a failed allocation throws std::bad_alloc straight away,
  // without the engine's out-of-memory handler, and adopt_image turns it into a false.
  template <typename T>
  struct PlainAllocator {
    using value_type = T;
    PlainAllocator() = default;
    template <typename U>
    PlainAllocator(const PlainAllocator<U>&) {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t) { std::free(p); }
    bool operator==(const PlainAllocator&) const = default;
  };
  using Index = std::vector<Entry, PlainAllocator<Entry>>;

  static Entry entry_for(std::span<const std::uint8_t> key, std::uint32_t where);
  std::span<const std::uint8_t> record_at(std::uint32_t where) const;
  // Key order of a stored entry and another one: negative, 0 or positive. `b_key` is b's key
  // when b is a probe that points nowhere, else null. Keys are read only when the first 14
  // bytes are equal.
  int order(const Entry& a, const Entry& b, const std::span<const std::uint8_t>* b_key = nullptr) const;
  std::span<const std::uint8_t> key_of(const Entry& entry) const { return record_key(record_at(entry.where)); }
  // The first entry of `index` in [low, high) not before the probe.
  std::size_t lower_bound(const Index& index, const Entry& probe, std::span<const std::uint8_t> key, std::size_t low,
                          std::size_t high) const;
  // The same in the main index, narrowed by the fences.
  std::size_t lower_bound_main(const Entry& probe, std::span<const std::uint8_t> key) const;
  void rebuild_fences();
  static constexpr std::size_t kFenceStride = 32;
  std::uint32_t append_added(std::span<const std::uint8_t> record);
  void fold_pending();

  ByteBlock base_;
  std::vector<std::uint8_t> added_;
  Index index_;
  Index pending_;
  struct Fence {
    std::uint64_t head;
    std::uint64_t tail;
    auto operator<=>(const Fence&) const = default;
  };
  std::vector<Fence, PlainAllocator<Fence>> fences_;  // prefixes of every kFenceStride-th entry
};

template <typename Visit>
void RecordStore::for_each(Visit visit) const {
  // A merge walk of the two sorted indexes.
  std::size_t i = 0, j = 0;
  while (i < index_.size() || j < pending_.size()) {
    const bool from_pending = i == index_.size() || (j < pending_.size() && order(pending_[j], index_[i]) < 0);
    const Entry& entry = from_pending ? pending_[j++] : index_[i++];
    visit(record_at(entry.where));
  }
}

}  // namespace korvel
