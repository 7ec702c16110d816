#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "curate/entry_key.h"
#include "curate/spill_file.h"
#include "listfile/list_record.h"

namespace vorn {

// An entry with where it came from: its input (an index the caller keeps), its number
// there, and its place among all the entries added (which orders entries of the same key).
struct SortedEntry {
  ListRecord entry;
  std::uint32_t input = 0;
  std::uint64_t number = 0;
  std::uint64_t place = 0;
};

// Sorts entries of any number by a key in bounded memory: entries are gathered up to the
// bound, each run sorted and, when more come, spilled to a SpillFile; the runs are merged
// at the end (in rounds of at most kMostMerged, so that the buffers of a merge stay
// bounded too). Entries of the same key come in the order of their places: the sort is
// stable. With a key of no parts the order is the places' alone.
class ExternalSorter {
 public:
  // `memory` bounds the bytes the gathered entries take (the buffers of the merge add a
  // few MiB); the default is kDefaultMemory, or VORN_SORT_MEMORY's count of bytes, a
  // setting for tests that spill small inputs.
  explicit ExternalSorter(EntryKey key, std::optional<std::size_t> memory = std::nullopt);
  ~ExternalSorter();
  ExternalSorter(const ExternalSorter&) = delete;
  ExternalSorter& operator=(const ExternalSorter&) = delete;

  static constexpr std::size_t kDefaultMemory = std::size_t{24} * 1024 * 1024;
  static constexpr std::size_t kMostMerged = 64;

  // Adds an entry; its place is the count of entries added before it, unless given.
  void Add(const ListRecord& entry, std::uint32_t input, std::uint64_t number,
           std::optional<std::uint64_t> place = std::nullopt);

  // After the last Add: the entries in order, one a call; nullptr after the last. Each
  // stays valid until the next call.
  const SortedEntry* Next();

  std::uint64_t size() const noexcept { return added_; }
  // How many runs went to the temporary file (0: all was sorted in memory).
  std::size_t spilled_runs() const noexcept { return spilled_runs_; }

 private:
  struct Item;
  struct Run {
    std::uint64_t offset;  // in bytes, in the file it is in
    std::uint64_t count;   // of entries
  };
  class Merge;

  void SortGathered();
  void SpillGathered();
  // Merges the runs of `from` a round at a time into new runs of a new file, until few
  // enough are left to merge at once.
  void MergeRounds();

  EntryKey key_;
  std::size_t capacity_;  // entries gathered at most
  std::vector<SortedEntry> gathered_;
  std::vector<Item> order_;
  std::uint64_t added_ = 0;
  std::unique_ptr<SpillFile> file_;
  std::vector<Run> runs_;
  std::size_t spilled_runs_ = 0;
  bool sealed_ = false;
  std::size_t next_gathered_ = 0;  // when nothing spilled: the next of order_ to hand out
  std::unique_ptr<Merge> merge_;
};

}  // namespace vorn
