#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "curate/spill_sort.h"

namespace vorn {

// The sort of places as a SpillSort's codec: ascending, as they are.
struct PlaceCodec {
  using Record = std::uint64_t;
  using Head = std::uint64_t;
  using Item = std::uint64_t;  // none: ordered in place
  using Bound = std::uint64_t;
  static constexpr bool kInPlace = true;
  static constexpr std::size_t kRecordSize = sizeof(std::uint64_t);
  static constexpr std::size_t kSlices = 4;
  static constexpr std::size_t kLeastSliced = std::size_t{64} * 1024;
  static constexpr std::size_t kMostMerged = 1024;
  static constexpr std::size_t kFewestBuffered = 512;
  static constexpr std::size_t kMostBuffered = 4096;

  static void Order(Record* records, Item*, std::size_t first, std::size_t last) {
    if (!std::is_sorted(records + first, records + last))
      std::sort(records + first, records + last);
  }
  static const Record& At(const Record* records, const Item*, std::size_t at) noexcept {
    return records[at];
  }
  static void HeadOf(const Record* records, const Item*, std::size_t at, Head& head) noexcept {
    head = records[at];
  }
  static void Prefetch(const Record*, const Item*, std::size_t) noexcept {}
  static void Encode(const Record& record, char* bytes) noexcept {
    std::memcpy(bytes, &record, kRecordSize);
  }
  static void EncodeHead(const Head& head, char* bytes) noexcept {
    std::memcpy(bytes, &head, kRecordSize);
  }
  static void Decode(const char* bytes, Head& head) noexcept {
    std::memcpy(&head, bytes, kRecordSize);
  }
  static bool Before(Head a, Head b) noexcept { return a < b; }
  static Bound BoundOf(Head head) noexcept { return head; }
  static bool Below(Head head, Bound bound) noexcept { return head < bound; }
  static bool BoundBefore(Bound a, Bound b) noexcept { return a < b; }
};

// Places of entries (counts of the entries before them) gathered in any order, then taken
// back in ascending order, in bounded memory (a SpillSort): what the search for doubles
// drops, found in the order of the key, to be passed over as the entries are read back in
// the order they came.
class PlaceSet {
 public:
  explicit PlaceSet(std::size_t memory) : sort_(PlaceCodec{}, memory, memory) {}

  void Add(std::uint64_t place) { sort_.Add(place); }
  std::uint64_t size() const noexcept { return sort_.size(); }

  // After the last Add: the smallest place not yet taken, taken; false when none is left.
  bool Take(std::uint64_t& place) {
    const std::uint64_t* const next = sort_.Next();
    if (next == nullptr) return false;
    place = *next;
    return true;
  }

 private:
  SpillSort<PlaceCodec> sort_;
};

}  // namespace vorn
