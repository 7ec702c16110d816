#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "curate/grouped_merge.h"
#include "curate/run_cursor.h"
#include "curate/run_spiller.h"
#include "curate/run_writer.h"
#include "curate/sorted_range.h"
#include "curate/spill_file.h"
#include "platform/buffer_sizes.h"

namespace vorn {

// The curator's one sort of records of any number in bounded memory, in the manner of
// SQLite's sorter, generic over the record and its encoding (a Codec): the entries of
// --sort and of --diff, the keyed places of the search for doubles, the places it drops.
//
// Records are gathered up to half the bound, and spilled in sorted runs while the next are
// gathered (RunSpiller); a run that begins where the one before it ended (records that came
// in order) is read with it as one. At the end, past kMostMerged runs, the runs are merged
// in rounds into fewer, longer ones, so that the buffers of the last merge stay bounded too;
// then they are read in one order (merged on threads when they are many), or in ranges of
// Bounds sampled from them, each a merge of its own. What was gathered and never spilled is
// ordered where it lies, in slices on threads, and read in the same ways.
//
// A Codec has:
//   Record, Head, Item, Bound   what is gathered; a record as a merge holds it, with what
//                               orders it; what a slice is ordered as (the records where
//                               they lie, kInPlace, or items that stand for them); where a
//                               range begins or ends
//   kRecordSize, kSlices, kLeastSliced, kMostMerged, kFewestBuffered, kMostBuffered
//                               a record's bytes in a run; threads a run is written on, each
//                               a slice of at least kLeastSliced; runs merged at once; the
//                               records a read of a run brings in
//   Order(records, items, first, last)   orders a slice of the gathered records
//   At(records, items, i), HeadOf(records, items, i, head), Prefetch(records, items, i)
//                               the record ordered i-th, its head, a look ahead at it
//   Encode(record, bytes), EncodeHead(head, bytes), Decode(bytes, head)
//   Before(head, head)          the order: total (two records never tie), and it may keep
//                               in the heads what it works out of them
//   BoundOf(head), Below(head, bound), BoundBefore(bound, bound)
template <typename Codec>
class SpillSort {
 public:
  using Record = typename Codec::Record;
  using Head = typename Codec::Head;
  using Item = typename Codec::Item;
  using Bound = typename Codec::Bound;
  using Run = SortedRun<Codec>;
  using Range = SortedRange<Codec>;

  // `memory` bounds what the gathering takes, `merge_memory` the buffers of the last merge,
  // made once the gathering's memory is given back.
  SpillSort(Codec codec, std::size_t memory, std::size_t merge_memory)
      : codec_(std::move(codec)),
        memory_(memory),
        merge_memory_(merge_memory),
        spiller_(codec_, memory) {}
  ~SpillSort() {
    // The merges read the files, and the spilling thread writes them: they end first.
    grouped_.reset();
    stream_.reset();
    spiller_.Stop();
    spiller_.HandFilesTo(files_);
    ReleaseSpillFiles(files_);
  }
  SpillSort(const SpillSort&) = delete;
  SpillSort& operator=(const SpillSort&) = delete;

  const Codec& codec() const noexcept { return codec_; }

  void Add(const Record& record) { spiller_.Add(record); }
  std::uint64_t size() const noexcept { return spiller_.size(); }
  // How many times the gathered records were spilled (0: all were ordered in memory).
  std::size_t spilled_runs() const noexcept { return spiller_.spilled_runs(); }
  bool spilled() const noexcept { return spiller_.spilled_runs() > 0; }

  // After the last Add: what was gathered is spilled and its memory given back, unless
  // nothing was spilled before and it takes less than an eighth of the bound.
  void SpillGathered() {
    if (sealed_ || spill_done_) return;
    if (!spilled() && (spiller_.size() == 0 || spiller_.gathered_bytes() < memory_ / 8)) return;
    spiller_.SpillRest();
    spill_done_ = true;
  }

  // After the last Add: every record ordered, the runs merged to few enough. The first
  // Next, or the first range, does it if not done.
  void Seal() {
    if (sealed_) return;
    if (spilled()) SpillGathered();
    sealed_ = true;
    if (spill_done_) {
      MergeRounds();
    } else {
      spiller_.OrderInMemory();
    }
  }

  // After the last Add: the records in order, one a call; nullptr after the last. Each
  // stays valid until the next call.
  Head* Next() {
    if (!stream_ && !grouped_) MakeStream();
    return grouped_ ? grouped_->Next() : stream_->Next();
  }

  // After Seal: Bounds sampled over all the runs, every so many records of each.
  std::vector<Bound> Samples() const {
    std::vector<Bound> samples;
    for (const Run& run : spiller_.runs()) {
      if (!run.in_memory()) {
        for (const typename Run::Part& part : run.parts) {
          samples.insert(samples.end(), part.samples.begin(), part.samples.end());
        }
        continue;
      }
      Head head{};
      for (std::uint64_t i = 0; i < run.count; i += Writer::kSampleEvery) {
        codec_.HeadOf(run.records, run.items, run.first + static_cast<std::size_t>(i), head);
        samples.push_back(codec_.BoundOf(head));
      }
    }
    return samples;
  }

  // Bounds that part `samples` into `count` about equal shares (fewer where they repeat),
  // in order, each a sample: for ranges that follow one another.
  static std::vector<Bound> BoundsOf(const Codec& codec, std::vector<Bound> samples,
                                     std::size_t count) {
    std::vector<Bound> bounds;
    if (samples.empty()) return bounds;
    const auto before = [&](const Bound& a, const Bound& b) { return codec.BoundBefore(a, b); };
    std::sort(samples.begin(), samples.end(), before);
    for (std::size_t p = 1; p < count; ++p) {
      const Bound& bound = samples[samples.size() * p / count];
      if (before(bounds.empty() ? samples.front() : bounds.back(), bound)) bounds.push_back(bound);
    }
    return bounds;
  }

  // After the last Add: the ranges before the first of `bounds`, between each two, and after
  // the last, which together hold every record, in order; each reads with `memory`.
  std::vector<Range> RangesBetween(const std::vector<Bound>& bounds, std::size_t memory) {
    Seal();
    const std::vector<const Run*> all = AllRuns();
    std::vector<Range> ranges;
    ranges.reserve(bounds.size() + 1);
    for (std::size_t b = 0; b <= bounds.size(); ++b) {
      ranges.emplace_back(codec_, all, b == 0 ? nullptr : &bounds[b - 1],
                          b == bounds.size() ? nullptr : &bounds[b], memory);
    }
    return ranges;
  }

 private:
  // Runs, or records spilled, from which the last merge is made on threads: with a few
  // runs, or one, a thread that reads and decodes them ahead of the job.
  static constexpr std::size_t kGroupedRuns = 16;
  static constexpr std::uint64_t kGroupedRecords = std::uint64_t{64} * 1024;
  using Writer = RunWriter<Codec>;

  std::vector<const Run*> AllRuns() {
    std::vector<const Run*> all;
    all.reserve(spiller_.runs().size());
    for (const Run& run : spiller_.runs()) all.push_back(&run);
    return all;
  }

  // Merges the runs a round at a time into new runs of a new file, until few enough are
  // left to merge at once.
  void MergeRounds() {
    spiller_.HandFilesTo(files_);
    std::vector<Run>& runs = spiller_.runs();
    while (runs.size() > Codec::kMostMerged) {
      auto merged = std::make_unique<SpillFile>();
      std::vector<Run> merged_runs;
      const std::vector<const Run*> all = AllRuns();
      for (std::size_t first = 0; first < all.size(); first += Codec::kMostMerged) {
        const std::vector<const Run*> round_runs(
            all.begin() + static_cast<std::ptrdiff_t>(first),
            all.begin() +
                static_cast<std::ptrdiff_t>(std::min(first + Codec::kMostMerged, all.size())));
        Range round(codec_, round_runs, nullptr, nullptr, merge_memory_);
        std::uint64_t count = 0;
        for (const Run* run : round_runs) count += run->count;
        merged_runs.push_back(Writer::WriteMerged(codec_, round, count, *merged));
      }
      merged->Flush();
      ReleaseSpillFiles(files_);
      files_.push_back(std::move(merged));
      runs = std::move(merged_runs);
    }
  }

  void MakeStream() {
    Seal();
    if (buffer_sizes::kThreads && spill_done_ &&
        (spiller_.runs().size() >= kGroupedRuns || spiller_.size() >= kGroupedRecords)) {
      grouped_ = std::make_unique<GroupedMerge<Codec>>(codec_, AllRuns(), merge_memory_);
      if (grouped_->running()) return;
      grouped_.reset();
    }
    stream_ = std::make_unique<Range>(codec_, AllRuns(), nullptr, nullptr, merge_memory_);
  }

  Codec codec_;
  std::size_t memory_;
  std::size_t merge_memory_;
  bool spill_done_ = false;
  bool sealed_ = false;
  RunSpiller<Codec> spiller_;
  // The files of the runs, once spilled, and the last merge.
  std::vector<std::unique_ptr<SpillFile>> files_;
  std::unique_ptr<Range> stream_;
  std::unique_ptr<GroupedMerge<Codec>> grouped_;
};

}  // namespace vorn
