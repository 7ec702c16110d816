#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "curate/entry_key.h"
#include "curate/entry_order.h"
#include "curate/run_merge.h"
#include "curate/run_spiller.h"
#include "curate/spill_file.h"
#include "listfile/list_record.h"

namespace vorn {

// Sorts entries of any number by a key (an EntryOrder) in bounded memory: entries are gathered up
// to half the bound, and each such run, when more come, is sorted and spilled to a SpillFile while
// the next is gathered in the other half; the runs are merged at the end (in rounds of at
// most kMostMerged, so that the buffers of a merge stay bounded too). Entries of the same
// key come in the order of their places: the sort is stable. With a key of no parts the
// order is the places' alone.
class ExternalSorter {
 public:
  // `memory` bounds the bytes the gathered entries take, and three quarters of it the
  // merge's buffers, made once the gathering's memory is given back; the default is
  // DefaultMemory().
  explicit ExternalSorter(EntryOrder order, std::optional<std::size_t> memory = std::nullopt);
  explicit ExternalSorter(EntryKey key, std::optional<std::size_t> memory = std::nullopt)
      : ExternalSorter(EntryOrder(std::move(key)), memory) {}
  // The same, whose merge's buffers take `merge_memory`: for sorts that merge side by side.
  ExternalSorter(EntryOrder order, std::size_t memory, std::size_t merge_memory);
  ~ExternalSorter();
  ExternalSorter(const ExternalSorter&) = delete;
  ExternalSorter& operator=(const ExternalSorter&) = delete;

  static constexpr std::size_t kMostMerged = 1024;
  // kDefaultMemory, or VORN_SORT_MEMORY's count of bytes, a setting for tests that spill
  // small inputs.
  static std::size_t DefaultMemory();
  static constexpr std::size_t kDefaultMemory = std::size_t{48} * 1024 * 1024;

  // Adds an entry; its place is the count of entries added before it, unless given.
  void Add(const ListRecord& entry, std::uint32_t input, std::uint64_t number,
           std::optional<std::uint64_t> place = std::nullopt) {
    if (gathered_.size() == gathered_.capacity()) MakeRoom();
    gathered_.push_back({entry, input, number, place.value_or(added_)});
    ++added_;
  }

  // After the last Add: what was gathered is ordered, and when runs were spilled, spilled
  // too and the memory that gathered it given back. The first Next() does it if not done.
  void Seal();
  // After the last Add: what was gathered is spilled and its memory given back, unless it
  // takes less than an eighth of it; the merge's buffers are made at the first Next().
  void SpillGathered();

  // After the last Add: the entries in order, one a call; nullptr after the last. Each
  // stays valid until the next call.
  const SortedEntry* Next();
  // The start of the key of the entry Next gave last (see EntryKey::PrefixOf): two entries
  // of equal whole prefixes are of the same key, with no look at the entries.
  const EntryKey::Prefix& prefix() const noexcept;
  // Its tie, by what it holds (EntryOrder::TieOf), or 0 where the sort did not need it.
  std::uint64_t tie() const noexcept;

  std::uint64_t size() const noexcept { return added_; }
  // How many runs went to the temporary file (0: all was sorted in memory).
  std::size_t spilled_runs() const noexcept { return spilled_runs_; }

 private:
  // Room for the next entry: the half's whole capacity, after spilling it when it is full.
  void MakeRoom();
  void SpillRun();
  // The merge's buffers take three quarters of the bound the gathering had: what gathered
  // is given back before they are made.
  std::size_t MergeMemory() const noexcept { return merge_memory_; }
  // Merges the runs of the file a round at a time into new runs of a new file, until few
  // enough are left to merge at once.
  void MergeRounds();

  EntryOrder order_;
  std::size_t memory_;
  std::size_t merge_memory_;
  std::size_t capacity_;  // entries gathered at most in each half of the memory
  std::vector<SortedEntry> gathered_;
  std::uint64_t added_ = 0;
  std::unique_ptr<RunSpiller> spiller_;
  std::size_t spilled_runs_ = 0;
  bool sealed_ = false;
  // When nothing was spilled: the order of what was gathered, and the next of it to hand out.
  std::vector<RunItem> items_;
  std::size_t next_gathered_ = 0;
  // When runs were: the file they are in, and their merge.
  std::vector<std::unique_ptr<SpillFile>> files_;
  std::vector<SpilledRun> runs_;
  std::unique_ptr<RunMerge> merge_;
  std::unique_ptr<GroupedRunMerge> grouped_merge_;
};

}  // namespace vorn
