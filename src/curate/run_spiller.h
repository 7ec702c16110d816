#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "curate/carried_failure.h"
#include "curate/run_cursor.h"
#include "curate/run_writer.h"
#include "curate/spill_behind.h"
#include "curate/spill_file.h"
#include "platform/buffer_sizes.h"

namespace vorn {

// The gathering side of a SpillSort: records gathered up to half the bound; when more come,
// the full half handed to a thread (SpillBehind) while the next is gathered in the other,
// and there cut in slices, each ordered and written as a run of its own on a thread of its
// own, to a file of its own (the writes of the threads then take no lock of one file by
// turns). A slice all after the last one spilled goes on with its run: records that came
// in order make one run, whatever their number. A failure of the thread (a full disk) is
// raised at the next Add, or at the end.
template <typename Codec>
class RunSpiller {
 public:
  using Record = typename Codec::Record;
  using Head = typename Codec::Head;
  using Item = typename Codec::Item;
  using Run = SortedRun<Codec>;

  // The bytes a gathered record takes, with its item.
  static constexpr std::size_t kGatheredSize =
      sizeof(Record) + (Codec::kInPlace ? 0 : sizeof(Item));

  // `memory` bounds what the gathering takes, both halves.
  RunSpiller(const Codec& codec, std::size_t memory)
      : codec_(codec), capacity_(std::max<std::size_t>(1, memory / 2 / kGatheredSize)) {}
  RunSpiller(const RunSpiller&) = delete;
  RunSpiller& operator=(const RunSpiller&) = delete;

  void Add(const Record& record) {
    if (gathered_.size() == gathered_.capacity()) MakeRoom();
    gathered_.push_back(record);
    ++added_;
  }
  std::uint64_t size() const noexcept { return added_; }
  // How many times the gathered records were spilled.
  std::size_t spilled_runs() const noexcept { return spilled_runs_; }
  std::size_t gathered_bytes() const noexcept { return gathered_.size() * kGatheredSize; }

  // After the last Add: what is gathered is spilled too, and once every run is written,
  // what gathered and ordered them is given back for the next sort.
  void SpillRest() {
    if (!gathered_.empty()) SpillRun();
    behind_.Finish();
    std::vector<Record>().swap(gathered_);
    std::vector<Item>().swap(items_);
  }

  // After the last Add, with nothing spilled: what was gathered is ordered where it lies,
  // in slices on threads, each a run in memory; slices that follow one another in the
  // order are one run.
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

  // The runs made, in their order.
  std::vector<Run>& runs() noexcept { return runs_; }
  const std::vector<Run>& runs() const noexcept { return runs_; }
  // The spill files, handed over once the runs are written.
  void HandFilesTo(std::vector<std::unique_ptr<SpillFile>>& files) {
    for (std::unique_ptr<SpillFile>& file : slice_files_) {
      if (file) files.push_back(std::move(file));
    }
  }
  // Waits for the run being spilled, whatever becomes of it: before the files go.
  void Stop() noexcept { behind_.Stop(); }

 private:
  static constexpr std::size_t kSlices = Codec::kSlices;
  static constexpr std::size_t kRecordSize = Codec::kRecordSize;
  using Writer = RunWriter<Codec>;

  Item* items() noexcept { return Codec::kInPlace ? nullptr : items_.data(); }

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
      if (!buffers_[s]) {
        buffers_[s] = std::make_unique_for_overwrite<char[]>(Writer::kPacked * kRecordSize);
      }
      const std::uint64_t count = bounds[s + 1] - bounds[s];
      parts[s] =
          Writer::PartOf(*slice_files_[s], slice_files_[s]->Reserve(count * kRecordSize), count);
    }
    SideBySide(slices, [&](std::size_t s) {
      Writer::WriteSlice(codec_, run.data(), items(), bounds[s], bounds[s + 1], parts[s], firsts[s],
                         lasts[s], buffers_[s].get());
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

  const Codec& codec_;
  std::size_t capacity_;  // records gathered at most in each half of the memory
  std::vector<Record> gathered_;
  std::uint64_t added_ = 0;
  std::size_t spilled_runs_ = 0;
  // The spilling thread's: the order of the run it writes (or of what is ordered in
  // memory), each slice's file and packed records, the last record spilled, the runs.
  std::vector<Item> items_;
  std::array<std::unique_ptr<SpillFile>, kSlices> slice_files_;
  std::array<std::unique_ptr<char[]>, kSlices> buffers_;
  Head last_{};
  std::vector<Run> runs_;

  // Last, so that its thread ends before what it writes with goes.
  SpillBehind<Record> behind_{[this](std::vector<Record>& run) { Write(run); }};
};

}  // namespace vorn
