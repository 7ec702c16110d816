#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "curate/run_cursor.h"
#include "curate/sorted_range.h"
#include "curate/spill_file.h"

namespace vorn {

// How a SpillSort writes a part of a run: a slice it ordered in memory, through a buffer of
// its own, at a place of its file reserved for it (on the slice's thread); or what a merge
// round gives, at the end of a file. Either way a Bound is sampled every so many records,
// or fewer in a longer part, so that no part keeps more than kMostSamples.
template <typename Codec>
struct RunWriter {
  using Record = typename Codec::Record;
  using Head = typename Codec::Head;
  using Item = typename Codec::Item;
  using Part = typename SortedRun<Codec>::Part;

  static constexpr std::uint64_t kSampleEvery = 1024;
  static constexpr std::uint64_t kMostSamples = 512;
  // Records packed for one write of a slice: the size of its buffer.
  static constexpr std::size_t kPacked = std::max<std::size_t>(1, 192 * 1024 / Codec::kRecordSize);

  // A part of `count` records of `file` at `offset`, its samples still to be taken.
  static Part PartOf(const SpillFile& file, std::uint64_t offset, std::uint64_t count) {
    Part part;
    part.file = &file;
    part.offset = offset;
    part.count = count;
    part.every = std::max(kSampleEvery, (count + kMostSamples - 1) / kMostSamples);
    return part;
  }

  // Orders the slice `first` to `last` of `records` and writes it to its `part`, through
  // `buffer` (of kPacked records); the heads of its first and last records given back.
  static void WriteSlice(const Codec& codec, Record* records, Item* items, std::size_t first,
                         std::size_t last, Part& part, Head& first_head, Head& last_head,
                         char* buffer) {
    codec.Order(records, items, first, last);
    if (first == last) return;
    codec.HeadOf(records, items, first, first_head);
    codec.HeadOf(records, items, last - 1, last_head);
    Head sampled{};
    std::uint64_t offset = part.offset;
    std::size_t packed = 0;
    for (std::size_t i = first; i < last; ++i) {
      if (last - i > kPrefetchDistance) codec.Prefetch(records, items, i + kPrefetchDistance);
      if ((i - first) % part.every == 0) {
        codec.HeadOf(records, items, i, sampled);
        part.samples.push_back(codec.BoundOf(sampled));
      }
      codec.Encode(codec.At(records, items, i), buffer + packed * kSize);
      if (++packed == kPacked || i + 1 == last) {
        part.file->WriteAt(buffer, packed * kSize, offset);
        offset += packed * kSize;
        packed = 0;
      }
    }
  }

  // What `merged` gives, `count` records, written at the end of `file`: a run of one part.
  static SortedRun<Codec> WriteMerged(const Codec& codec, SortedRange<Codec>& merged,
                                      std::uint64_t count, SpillFile& file) {
    SortedRun<Codec> run;
    run.count = count;
    Part& part = run.parts.emplace_back(PartOf(file, file.size(), count));
    std::uint64_t at = 0;
    while (const Head* head = merged.Next()) {
      if (at++ % part.every == 0) part.samples.push_back(codec.BoundOf(*head));
      codec.EncodeHead(*head, file.Claim(kSize));
    }
    return run;
  }

 private:
  static constexpr std::size_t kSize = Codec::kRecordSize;
  // The records of a slice are written in an order unlike the one they lie in: each is
  // asked of memory so many ahead of its turn, which hides the wait for it.
  static constexpr std::size_t kPrefetchDistance = 8;
};

}  // namespace vorn
