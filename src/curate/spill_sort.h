#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "curate/carried_failure.h"
#include "curate/grouped_merge.h"
#include "curate/run_cursor.h"
#include "curate/sorted_range.h"
#include "curate/spill_behind.h"
#include "curate/spill_file.h"
#include "platform/buffer_sizes.h"

namespace vorn {

// The curator's one sort of records of any number in bounded memory, in the manner of
// SQLite's sorter, generic over the record and its encoding (a Codec): the entries of
// --sort and of --diff, the keyed places of the search for doubles, the places it drops.
//
// Records are gathered up to half the bound. When more come, the full half is handed to a
// thread (SpillBehind) while the next is gathered in the other: there it is cut in slices,
// each ordered and written as a run of its own on a thread of its own, to a file of its
// own. A run that begins where the one before it ended (records that came in order) is
// read with it as one. At the end, past kMostMerged runs, the runs are merged in rounds
// into fewer, longer ones, so that the buffers of the last merge stay bounded too; then
// they are read in one order (merged on threads when they are many), or in ranges of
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
        capacity_(std::max<std::size_t>(1, memory / 2 / kGatheredSize)) {}
  ~SpillSort() {
    // The merges read the files: they end first.
    grouped_.reset();
    stream_.reset();
    behind_.Stop();
    for (std::unique_ptr<SpillFile>& file : slice_files_) {
      if (file) files_.push_back(std::move(file));
    }
    ReleaseSpillFiles(files_);
  }
  SpillSort(const SpillSort&) = delete;
  SpillSort& operator=(const SpillSort&) = delete;

  const Codec& codec() const noexcept { return codec_; }

  void Add(const Record& record) {
    if (gathered_.size() == gathered_.capacity()) MakeRoom();
    gathered_.push_back(record);
    ++added_;
  }
  std::uint64_t size() const noexcept { return added_; }
  // How many times the gathered records were spilled (0: all were ordered in memory).
  std::size_t spilled_runs() const noexcept { return spilled_runs_; }
  // The runs to be read: each in memory or in files.
  std::size_t runs() const noexcept { return runs_.size(); }
  bool spilled() const noexcept { return spilled_runs_ > 0; }

  // After the last Add: what was gathered is spilled and its memory given back, unless
  // nothing was spilled before and it takes less than an eighth of the bound.
  void SpillGathered() {
    if (sealed_ || spill_done_) return;
    if (spilled_runs_ == 0 && (gathered_.empty() || gathered_.size() * kGatheredSize < memory_ / 8))
      return;
    if (!gathered_.empty()) SpillRun();
    FinishSpilling();
  }

  // After the last Add: every record ordered, the runs merged to few enough. The first
  // Next, or the first range, does it if not done.
  void Seal() {
    if (sealed_) return;
    if (spilled_runs_ > 0) SpillGathered();
    sealed_ = true;
    if (!spill_done_) {
      OrderInMemory();
      return;
    }
    MergeRounds();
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
    for (const Run& run : runs_) {
      if (!run.in_memory()) {
        for (const typename Run::Part& part : run.parts) {
          samples.insert(samples.end(), part.samples.begin(), part.samples.end());
        }
        continue;
      }
      Head head{};
      for (std::uint64_t i = 0; i < run.count; i += kSampleEvery) {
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
  static constexpr std::size_t kGatheredSize =
      sizeof(Record) + (Codec::kInPlace ? 0 : sizeof(Item));
  static constexpr std::size_t kSlices = Codec::kSlices;
  // Records packed for one write of a run.
  static constexpr std::size_t kPacked = std::max<std::size_t>(1, 192 * 1024 / Codec::kRecordSize);
  // A run's Bound is sampled every so many of its records, or fewer in a longer run, so
  // that no run keeps more than kMostSamples.
  static constexpr std::uint64_t kSampleEvery = 1024;
  static constexpr std::uint64_t kMostSamples = 512;
  // The records of a slice are written in an order unlike the one they lie in: each is
  // asked of memory so many ahead of its turn, which hides the wait for it.
  static constexpr std::size_t kPrefetchDistance = 8;
  // Runs, or records spilled, from which the last merge is made on threads: with a few
  // runs, or one, a thread that reads and decodes them ahead of the job.
  static constexpr std::size_t kGroupedRuns = 16;
  static constexpr std::uint64_t kGroupedRecords = std::uint64_t{64} * 1024;

  static std::uint64_t SampleEvery(std::uint64_t count) noexcept {
    return std::max(kSampleEvery, (count + kMostSamples - 1) / kMostSamples);
  }

  // Room for the next record: the half's whole capacity, after spilling it when it is full.
  void MakeRoom() {
    if (gathered_.size() >= capacity_) {
      SpillRun();
    } else {
      gathered_.reserve(capacity_);
    }
  }

  void SpillRun() {
    gathered_ = behind_.Hand(std::move(gathered_));
    ++spilled_runs_;
    gathered_.reserve(capacity_);
  }

  // Waits for the last run spilled; what gathered and ordered them is not needed again:
  // its memory is given back for the next sort.
  void FinishSpilling() {
    behind_.Finish();
    std::vector<Record>().swap(gathered_);
    std::vector<Item>().swap(items_);
    spill_done_ = true;
  }

  Item* items() noexcept { return Codec::kInPlace ? nullptr : items_.data(); }

  // The slices' bounds in a run of `count` records: each at least kLeastSliced.
  static std::array<std::size_t, kSlices + 1> Slices(std::size_t count, std::size_t& slices) {
    slices = buffer_sizes::kThreads
                 ? std::clamp<std::size_t>(count / Codec::kLeastSliced, 1, kSlices)
                 : 1;
    std::array<std::size_t, kSlices + 1> bounds{};
    for (std::size_t s = 0; s <= slices; ++s) bounds[s] = count * s / slices;
    return bounds;
  }

  // On the spilling thread: the run cut in slices, each ordered and written as a run of its
  // own on a thread of its own, at its own place in its own file (the writes of the
  // threads then take no lock of one file by turns): the writing of a run then takes a
  // fraction of the time it takes to gather the next.
  void Write(std::vector<Record>& run) {
    if (!Codec::kInPlace) items_.resize(run.size());
    std::size_t slices = 0;
    const std::array<std::size_t, kSlices + 1> bounds = Slices(run.size(), slices);
    std::array<typename Run::Part, kSlices> parts;
    std::array<Head, kSlices> firsts{};
    std::array<Head, kSlices> lasts{};
    for (std::size_t s = 0; s < slices; ++s) {
      if (!slice_files_[s]) slice_files_[s] = std::make_unique<SpillFile>();
      if (!buffers_[s]) buffers_[s] = std::make_unique_for_overwrite<char[]>(kPacked * kRecordSize);
      const std::uint64_t count = bounds[s + 1] - bounds[s];
      parts[s].file = slice_files_[s].get();
      parts[s].offset = slice_files_[s]->Reserve(count * kRecordSize);
      parts[s].count = count;
      parts[s].every = SampleEvery(count);
    }
    SideBySide(slices, [&](std::size_t s) {
      WriteSlice(run.data(), bounds[s], bounds[s + 1], parts[s], firsts[s], lasts[s],
                 buffers_[s].get());
    });
    for (std::size_t s = 0; s < slices; ++s) {
      if (parts[s].count == 0) continue;
      // A slice all after the last one spilled goes on with its run.
      if (!runs_.empty() && codec_.Before(last_, firsts[s])) {
        runs_.back().parts.push_back(std::move(parts[s]));
        runs_.back().count += runs_.back().parts.back().count;
      } else {
        Run& begun = runs_.emplace_back();
        begun.count = parts[s].count;
        begun.parts.push_back(std::move(parts[s]));
      }
      last_ = lasts[s];
    }
    run.clear();
  }

  void WriteSlice(Record* records, std::size_t first, std::size_t last, typename Run::Part& part,
                  Head& first_head, Head& last_head, char* buffer) {
    Item* const ordered = items();
    codec_.Order(records, ordered, first, last);
    if (first == last) return;
    codec_.HeadOf(records, ordered, first, first_head);
    codec_.HeadOf(records, ordered, last - 1, last_head);
    Head sampled{};
    std::uint64_t offset = part.offset;
    std::size_t packed = 0;
    for (std::size_t i = first; i < last; ++i) {
      if (last - i > kPrefetchDistance) codec_.Prefetch(records, ordered, i + kPrefetchDistance);
      if ((i - first) % part.every == 0) {
        codec_.HeadOf(records, ordered, i, sampled);
        part.samples.push_back(codec_.BoundOf(sampled));
      }
      codec_.Encode(codec_.At(records, ordered, i), buffer + packed * kRecordSize);
      if (++packed == kPacked || i + 1 == last) {
        part.file->WriteAt(buffer, packed * kRecordSize, offset);
        offset += packed * kRecordSize;
        packed = 0;
      }
    }
  }

  // Nothing was spilled: what was gathered is ordered where it lies, in slices on threads,
  // each a run in memory; slices that follow one another in the order are one run.
  void OrderInMemory() {
    if (!Codec::kInPlace) items_.resize(gathered_.size());
    std::size_t slices = 0;
    const std::array<std::size_t, kSlices + 1> bounds = Slices(gathered_.size(), slices);
    SideBySide(slices, [&](std::size_t s) {
      codec_.Order(gathered_.data(), items(), bounds[s], bounds[s + 1]);
    });
    Head first{};
    Head last{};
    for (std::size_t s = 0; s < slices; ++s) {
      if (bounds[s] == bounds[s + 1]) continue;
      codec_.HeadOf(gathered_.data(), items(), bounds[s], first);
      if (!runs_.empty() && codec_.Before(last, first)) {
        runs_.back().count += bounds[s + 1] - bounds[s];
      } else {
        Run& run = runs_.emplace_back();
        run.records = gathered_.data();
        run.items = items();
        run.first = bounds[s];
        run.count = bounds[s + 1] - bounds[s];
      }
      codec_.HeadOf(gathered_.data(), items(), bounds[s + 1] - 1, last);
    }
  }

  std::vector<const Run*> AllRuns() const {
    std::vector<const Run*> all;
    all.reserve(runs_.size());
    for (const Run& run : runs_) all.push_back(&run);
    return all;
  }

  // Merges the runs a round at a time into new runs of a new file, until few enough are
  // left to merge at once.
  void MergeRounds() {
    for (std::unique_ptr<SpillFile>& file : slice_files_) {
      if (file) files_.push_back(std::move(file));
    }
    while (runs_.size() > Codec::kMostMerged) {
      auto merged = std::make_unique<SpillFile>();
      std::vector<Run> merged_runs;
      const std::vector<const Run*> all = AllRuns();
      for (std::size_t first = 0; first < all.size(); first += Codec::kMostMerged) {
        const std::vector<const Run*> round_runs(
            all.begin() + static_cast<std::ptrdiff_t>(first),
            all.begin() +
                static_cast<std::ptrdiff_t>(std::min(first + Codec::kMostMerged, all.size())));
        Range round(codec_, round_runs, nullptr, nullptr, merge_memory_);
        Run& written = merged_runs.emplace_back();
        for (const Run* run : round_runs) written.count += run->count;
        typename Run::Part& part = written.parts.emplace_back();
        part.file = merged.get();
        part.offset = merged->size();
        part.count = written.count;
        part.every = SampleEvery(written.count);
        std::uint64_t at = 0;
        while (const Head* head = round.Next()) {
          if (at++ % part.every == 0) part.samples.push_back(codec_.BoundOf(*head));
          codec_.EncodeHead(*head, merged->Claim(kRecordSize));
        }
      }
      merged->Flush();
      ReleaseSpillFiles(files_);
      files_.push_back(std::move(merged));
      runs_ = std::move(merged_runs);
    }
  }

  void MakeStream() {
    Seal();
    if (buffer_sizes::kThreads && spill_done_ &&
        (runs_.size() >= kGroupedRuns || added_ >= kGroupedRecords)) {
      grouped_ = std::make_unique<GroupedMerge<Codec>>(codec_, AllRuns(), merge_memory_);
      if (grouped_->running()) return;
      grouped_.reset();
    }
    stream_ = std::make_unique<Range>(codec_, AllRuns(), nullptr, nullptr, merge_memory_);
  }

  static constexpr std::size_t kRecordSize = Codec::kRecordSize;

  Codec codec_;
  std::size_t memory_;
  std::size_t merge_memory_;
  std::size_t capacity_;  // records gathered at most in each half of the memory
  std::vector<Record> gathered_;
  std::uint64_t added_ = 0;
  std::size_t spilled_runs_ = 0;
  bool spill_done_ = false;
  bool sealed_ = false;
  // The spilling thread's: the order of the run it writes (or of what is ordered in
  // memory), each slice's file and packed records, the last record spilled.
  std::vector<Item> items_;
  std::array<std::unique_ptr<SpillFile>, kSlices> slice_files_;
  std::array<std::unique_ptr<char[]>, kSlices> buffers_;
  Head last_{};
  // The runs, in the order they were made, the files of merge rounds, the last merge.
  std::vector<Run> runs_;
  std::vector<std::unique_ptr<SpillFile>> files_;
  std::unique_ptr<Range> stream_;
  std::unique_ptr<GroupedMerge<Codec>> grouped_;

  // Last, so that its thread ends before what it writes with goes.
  SpillBehind<Record> behind_{[this](std::vector<Record>& run) { Write(run); }};
};

}  // namespace vorn
