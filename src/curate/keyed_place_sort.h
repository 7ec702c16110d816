#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "curate/entry_key.h"
#include "curate/packed_place.h"
#include "curate/spill_sort.h"

namespace vorn {

// The sort of keyed places as a SpillSort's codec: by prefix, word by word, then place;
// each a PackedPlace where it is gathered and in the runs, ordered where it lies, merged as
// a KeyedPlace. A range is of prefixes' words.
struct KeyedPlaceCodec {
  using Record = PackedPlace;
  using Head = KeyedPlace;
  using Item = PackedPlace;  // none: ordered in place
  using Bound = EntryKey::Prefix;
  static constexpr bool kInPlace = true;
  static constexpr std::size_t kRecordSize = kKeyedPlaceRecord;
  static constexpr std::size_t kSlices = 4;
  static constexpr std::size_t kLeastSliced = std::size_t{64} * 1024;
  // Each run merged takes a reader in every range: more are first merged in rounds into
  // fewer, longer ones.
  static constexpr std::size_t kMostMerged = 256;
  // A merge reads from each of its runs in turn, and buffers that together stay in the
  // processor's cache serve it best.
  static constexpr std::size_t kFewestBuffered = 64;
  static constexpr std::size_t kMostBuffered = 512;

  static void Order(Record* records, Item*, std::size_t first, std::size_t last) {
    if (!std::is_sorted(records + first, records + last, kPackedBefore)) {
      std::sort(records + first, records + last, kPackedBefore);
    }
  }
  static const Record& At(const Record* records, const Item*, std::size_t at) noexcept {
    return records[at];
  }
  static void HeadOf(const Record* records, const Item*, std::size_t at, Head& head) noexcept {
    head = {records[at].prefix(), records[at].place()};
  }
  static void Prefetch(const Record*, const Item*, std::size_t) noexcept {}
  static void Encode(const Record& record, char* bytes) noexcept {
    std::memcpy(bytes, &record, kRecordSize);
  }
  static void EncodeHead(const Head& head, char* bytes) noexcept { PackRecord(head, bytes); }
  static void Decode(const char* bytes, Head& head) noexcept { UnpackRecord(bytes, head); }
  static bool Before(const Head& a, const Head& b) noexcept { return kKeyedBefore(a, b); }
  static Bound BoundOf(const Head& head) noexcept { return head.prefix; }
  static bool Below(const Head& head, const Bound& bound) noexcept {
    return WordsBefore(head.prefix.words, bound.words);
  }
  static bool BoundBefore(const Bound& a, const Bound& b) noexcept {
    return WordsBefore(a.words, b.words);
  }
};

// The keyed places of one range of prefixes, from every run, in order: by prefix, then
// place. Each range can be read on a thread of its own.
class KeyedPlaceRange {
 public:
  explicit KeyedPlaceRange(SortedRange<KeyedPlaceCodec> range) : range_(std::move(range)) {}

  // The next keyed place, valid until the next call; nullptr after the last.
  const KeyedPlace* Next() { return range_.Next(); }

  // From here on the range is only the keyed places of `prefix` (of the range as made),
  // for a few prefixes looked up in ascending order: each run is read on from where it
  // was, or from its sample before `prefix` when that is farther on.
  void SeekTo(const EntryKey::Prefix& prefix) {
    // The range ends before the next prefix up: the words taken as one number.
    EntryKey::Prefix up = prefix;
    for (std::size_t w = up.words.size(); w-- > 0;) {
      if (++up.words[w] != 0) {
        range_.SeekTo(prefix, &up);
        return;
      }
    }
    range_.SeekTo(prefix, nullptr);
  }

 private:
  SortedRange<KeyedPlaceCodec> range_;
};

// Sorts keyed places of any number by prefix, then place, in bounded memory (a SpillSort),
// and reads them back in ranges of prefixes, one after another or each on a thread of its
// own. Keyed places whose prefixes are equal but not whole come out next to each other, in
// the order of their places, for the caller to tell apart by their entries.
class KeyedPlaceSorter {
 public:
  explicit KeyedPlaceSorter(std::size_t memory)
      : memory_(memory), sort_(KeyedPlaceCodec{}, memory, memory / 4) {}

  void Add(const EntryKey::Prefix& prefix, std::uint64_t place) {
    sort_.Add(PackedPlace::Of(prefix, place));
  }

  // After the last Add: up to `count` ranges that follow one another in the order of the
  // prefixes and together hold every keyed place, the places of one prefix all in one.
  // Fewer when there is little to part, or few prefixes. They read what the sorter keeps:
  // it outlives them.
  std::vector<KeyedPlaceRange> Ranges(std::size_t count) {
    Seal();
    // The ranges' bounds are taken from samples of every run, in order: each range then
    // holds about as many keyed places as the next, whatever order the entries came in. In
    // memory, a range holds at least kLeastInRange.
    if (!sort_.spilled()) count = std::min<std::size_t>(count, sort_.size() / kLeastInRange);
    return RangesBetween(BoundsOf(Samples(), std::max<std::size_t>(count, 1)));
  }

  // The same in parts, for ranges that follow bounds of the caller's, shared by sorters
  // whose ranges are read side by side. After the last Add, once: the runs are written
  // and merged to few enough; then prefixes sampled in their order over them all (a bound
  // of a range from every so many), bounds that part samples into `count` about equal
  // shares (fewer where prefixes repeat), and the ranges before the first bound, between
  // each two, and after the last.
  void Seal() { sort_.Seal(); }
  std::vector<EntryKey::Prefix> Samples() const { return sort_.Samples(); }
  static std::vector<EntryKey::Prefix> BoundsOf(std::vector<EntryKey::Prefix> samples,
                                                std::size_t count) {
    return SpillSort<KeyedPlaceCodec>::BoundsOf(KeyedPlaceCodec{}, std::move(samples), count);
  }
  std::vector<KeyedPlaceRange> RangesBetween(const std::vector<EntryKey::Prefix>& bounds) {
    std::vector<SortedRange<KeyedPlaceCodec>> made =
        sort_.RangesBetween(bounds, memory_ / 4 / (bounds.size() + 1));
    std::vector<KeyedPlaceRange> ranges;
    ranges.reserve(made.size());
    for (SortedRange<KeyedPlaceCodec>& range : made) ranges.emplace_back(std::move(range));
    return ranges;
  }

 private:
  // Keyed places a range holds at least, when the ranges are parted from memory.
  static constexpr std::size_t kLeastInRange = std::size_t{64} * 1024;

  std::size_t memory_;
  SpillSort<KeyedPlaceCodec> sort_;
};

}  // namespace vorn
