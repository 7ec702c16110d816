#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "curate/entry_key.h"
#include "curate/packed_place.h"
#include "curate/spill_behind.h"
#include "curate/spill_file.h"

namespace vorn {

// A sorted run of keyed places in a SpillFile, and every so many of its prefixes, kept in
// memory to tell where in the run a range of prefixes starts: every 1024th, or fewer in a
// longer run, so that no run keeps more than 512.
struct KeyedPlaceRun {
  KeyedPlaceRun(std::uint64_t at, std::uint64_t records)
      : offset(at), count(records), every(std::max<std::uint64_t>(1024, (records + 511) / 512)) {}

  std::uint64_t offset;  // in bytes
  std::uint64_t count;
  std::uint64_t every;                    // records from one sample to the next
  std::vector<EntryKey::Prefix> samples;  // of records 0, every, 2 every...
};

// The keyed places of one range of prefixes, from every run, in order: by prefix, then
// place. Each range can be read on a thread of its own.
class KeyedPlaceRange {
 public:
  // The sorted `gathered` from `first` to `last`, all in memory.
  KeyedPlaceRange(const std::vector<PackedPlace>& gathered, std::size_t first, std::size_t last);
  // The records of `runs` whose prefixes' words are from `low` to before `high` (to the end
  // where `high` is not given), reads sharing `memory`.
  KeyedPlaceRange(const SpillFile& file, const std::vector<KeyedPlaceRun>& runs,
                  const EntryKey::Prefix* low, const EntryKey::Prefix* high, std::size_t memory);

  // The next keyed place, valid until the next call; nullptr after the last.
  const KeyedPlace* Next();

  // From here on the range is only the keyed places of `prefix` (of the range as made),
  // for a few prefixes looked up in ascending order: each run is read on from where it
  // was, or from its sample before `prefix` when that is farther on.
  void SeekTo(const EntryKey::Prefix& prefix);

 private:
  struct Reader {
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::size_t buffered = 0;
    std::size_t at = 0;
    std::uint64_t next_offset = 0;
    std::uint64_t left = 0;      // records of the run not yet read into the buffer
    std::uint64_t consumed = 0;  // records of the run made current so far
    bool has_current = false;    // false once the run is read to its end
    KeyedPlace current;
  };

  // The reader's next record made current; false at the end of its run.
  bool Step(Reader& reader);
  // The same, and false past the range's end too.
  bool Advance(Reader& reader);
  bool After(std::size_t a, std::size_t b) const noexcept;
  // The reader reads on from the sample of its run before `low`, or from its start.
  void Jump(Reader& reader, const KeyedPlaceRun& run, const EntryKey::Prefix& low) const;
  static std::uint64_t StartBefore(const KeyedPlaceRun& run, const EntryKey::Prefix& low);

  const std::vector<PackedPlace>* gathered_ = nullptr;
  KeyedPlace given_;  // the one of `gathered_` Next gave last
  std::size_t next_ = 0;
  std::size_t last_ = 0;
  std::size_t end_ = 0;  // of the range as made

  const SpillFile* file_ = nullptr;
  const std::vector<KeyedPlaceRun>* runs_ = nullptr;
  std::unique_ptr<EntryKey::Prefix> high_;
  std::vector<Reader> readers_;
  std::vector<std::size_t> heap_;
  bool handed_out_ = false;
};

// Sorts keyed places of any number by prefix, then place, in bounded memory: they are
// gathered up to half the bound, and each such run, when more come, is sorted (in slices
// on threads, merged as they are written) and spilled to a SpillFile while the next is
// gathered in the other half. At the end the
// runs are merged (first in rounds, when there are more than can be merged at once: the
// merge's memory stays bounded too) in ranges of prefixes, one after another or each on a
// thread of its own.
// Keyed places whose prefixes are equal but not whole come out next to each other, in the
// order of their places, for the caller to tell apart by their entries.
class KeyedPlaceSorter {
 public:
  explicit KeyedPlaceSorter(std::size_t memory);
  KeyedPlaceSorter(const KeyedPlaceSorter&) = delete;
  KeyedPlaceSorter& operator=(const KeyedPlaceSorter&) = delete;

  void Add(const EntryKey::Prefix& prefix, std::uint64_t place) {
    if (gathered_.size() == gathered_.capacity()) MakeRoom();
    gathered_.push_back(PackedPlace::Of(prefix, place));
  }

  // After the last Add: up to `count` ranges that follow one another in the order of the
  // prefixes and together hold every keyed place, the places of one prefix all in one.
  // Fewer when there is little to part, or few prefixes. They read what the sorter keeps:
  // it outlives them.
  std::vector<KeyedPlaceRange> Ranges(std::size_t count);

  // The same in parts, for ranges that follow bounds of the caller's, shared by sorters
  // whose ranges are read side by side. After the last Add, once: the runs are written
  // and merged to few enough; then prefixes sampled in their order over them all (a bound of a
  // range from every so many), bounds that part samples into `count` about equal shares (fewer
  // where prefixes repeat), and the ranges before the first bound, between each two, and after the
  // last.
  void Seal();
  std::vector<EntryKey::Prefix> Samples() const;
  static std::vector<EntryKey::Prefix> BoundsOf(std::vector<EntryKey::Prefix> samples,
                                                std::size_t count);
  std::vector<KeyedPlaceRange> RangesBetween(const std::vector<EntryKey::Prefix>& bounds);

 private:
  void MakeRoom();
  // Sorts a run, in slices on threads where it is large, and writes it to the file.
  void SortAndWrite(std::vector<PackedPlace>& run);
  // Merges the runs a round at a time into fewer, longer runs of a new file, until few
  // enough are left to merge at once.
  void MergeRounds();

  std::size_t capacity_;
  std::size_t memory_;
  std::vector<PackedPlace> gathered_;
  bool sealed_ = false;

  std::unique_ptr<SpillFile> file_;
  std::vector<KeyedPlaceRun> runs_;

  // The thread that sorts and writes a run while the next is gathered; last, so that it
  // ends before what it writes with goes.
  SpillBehind<PackedPlace> behind_{[this](std::vector<PackedPlace>& run) { SortAndWrite(run); }};
};

}  // namespace vorn
