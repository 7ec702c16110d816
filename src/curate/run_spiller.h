#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "curate/entry_key.h"
#include "curate/entry_order.h"
#include "curate/spill_behind.h"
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

// An entry as a spilled run holds it: the entry, its input, number and place, with no
// padding between them (so that no byte of the file is left unset).
inline constexpr std::size_t kSpilledRecordSize = kEntrySize + 4 + 8 + 8;

inline void PackSpilled(const SortedEntry& sorted, char* record) noexcept {
  std::memcpy(record, sorted.entry.bytes.data(), kEntrySize);
  std::memcpy(record + kEntrySize, &sorted.input, 4);
  std::memcpy(record + kEntrySize + 4, &sorted.number, 8);
  std::memcpy(record + kEntrySize + 12, &sorted.place, 8);
}

inline void UnpackSpilled(const char* record, SortedEntry& sorted) noexcept {
  std::memcpy(sorted.entry.bytes.data(), record, kEntrySize);
  std::memcpy(&sorted.input, record + kEntrySize, 4);
  std::memcpy(&sorted.number, record + kEntrySize + 4, 8);
  std::memcpy(&sorted.place, record + kEntrySize + 12, 8);
}

// An entry of a run being ordered: the start of its key, its tie (EntryOrder::TieOf, 0 but
// for entries of one key in a comparison of lists), its place, and where it is.
struct RunItem {
  EntryKey::Prefix prefix;
  std::uint64_t tie;
  std::uint64_t place;
  std::uint32_t index;
};

// The items from `first` to `last` of `items` (sized to `run`) made the order of those
// entries of `run` by `order`.
void OrderRun(const EntryOrder& order, const std::vector<SortedEntry>& run,
              std::vector<RunItem>& items, std::size_t first, std::size_t last);

// A run: the file it is in, where it starts there, in bytes, and how many entries it holds.
struct SpilledRun {
  const SpillFile* file;
  std::uint64_t offset;
  std::uint64_t count;
};

// Orders gathered runs and writes them to a SpillFile, each in up to kSlices runs: on
// threads of its own (SpillBehind), so that the next run is gathered while one is sorted
// and written. A failure of the thread (a full disk) is raised on the caller's, at its next
// call.
class RunSpiller {
 public:
  explicit RunSpiller(const EntryOrder& order);
  RunSpiller(const RunSpiller&) = delete;
  RunSpiller& operator=(const RunSpiller&) = delete;

  // Takes a full run to order and spill; gives back an empty buffer for the next, the
  // memory of the one spilled before it (none the first time).
  std::vector<SortedEntry> Spill(std::vector<SortedEntry> run);
  // After the last run: waits for it, and gives the files to read the runs from.
  std::vector<std::unique_ptr<SpillFile>> Finish();

  const std::vector<SpilledRun>& runs() const noexcept { return runs_; }

 private:
  // The threads that order and write a run, each a slice of it, and the records each
  // packs for a write.
  static constexpr std::size_t kSlices = 8;
  // Entries a slice holds at least: more slices make more runs for the merge to read.
  static constexpr std::size_t kLeastSliced = 8192;
  static constexpr std::size_t kPackedRecords = 1024;

  void Write(std::vector<SortedEntry>& run);

  const EntryOrder& order_;
  // A file a slice: the writes of the slices' threads, to files of their own, then take
  // no lock of one file by turns.
  std::array<std::unique_ptr<SpillFile>, kSlices> files_;
  std::vector<SpilledRun> runs_;
  std::vector<RunItem> items_;
  std::array<std::unique_ptr<char[]>, kSlices> buffers_;

  // Last, so that its thread ends before what it writes with goes.
  SpillBehind<SortedEntry> behind_{[this](std::vector<SortedEntry>& run) { Write(run); }};
};

}  // namespace vorn
