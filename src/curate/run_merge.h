#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "curate/entry_key.h"
#include "curate/entry_order.h"
#include "curate/run_spiller.h"
#include "curate/spill_file.h"

namespace vorn {

// The runs of a file merged into one order, a buffer of records for each run. The entry
// handed out is the current one of its run's reader, which moves on at the next call.
class RunMerge {
 public:
  // `memory` is shared among the runs' buffers: the fewer the runs, the larger each read.
  RunMerge(const std::vector<SpilledRun>& runs, const EntryOrder& order, std::size_t memory);

  // The next entry in order, valid until the next call; nullptr after the last.
  const SortedEntry* Next();
  // The start of the key of the entry Next gave last, and its tie (EntryOrder::TieOf; 0
  // where it was not needed).
  const EntryKey::Prefix& prefix() const noexcept { return readers_[heap_.back()].prefix; }
  std::uint64_t tie() const noexcept { return readers_[heap_.back()].tie; }

 private:
  // Records a read of a run brings in, at least and at most.
  static constexpr std::size_t kFewestBuffered = 16;
  static constexpr std::size_t kMostBuffered = 256;

  struct Reader {
    std::unique_ptr<char[]> buffer;
    std::size_t buffered = 0;  // records in the buffer
    std::size_t at = 0;        // the next of them
    const SpillFile* file = nullptr;
    std::uint64_t next_offset = 0;
    std::uint64_t left_in_file = 0;  // records of the run not yet read into the buffer
    SortedEntry current;
    EntryKey::Prefix prefix;
    std::uint64_t tie = 0;
  };

  // The reader's next record made current; false at the end of its run.
  bool Advance(Reader& reader);
  // The heap's order: the reader whose current entry comes first on top.
  // The ties of the two readers' entries are taken here, when their keys are equal.
  bool After(std::size_t a, std::size_t b) noexcept;

  const EntryOrder& order_;
  std::size_t buffer_records_;
  std::vector<Reader> readers_;
  std::vector<std::size_t> heap_;  // the readers with entries left; the last handed out last
  bool handed_out_ = false;
};

// The same, with the runs parted in groups, each merged on a thread of its own into
// batches, and the groups' orders merged on the caller's: the merge of many runs, the
// longest step of a large sort, then takes a fraction of its time. A failure of a group's
// thread (a read of the temporary file) is raised on the caller's.
class GroupedRunMerge {
 public:
  static constexpr std::size_t kMostGroups = 4;

  // `memory` is shared among the groups' batches and their runs' buffers.
  GroupedRunMerge(const std::vector<SpilledRun>& runs, const EntryOrder& order, std::size_t memory);
  ~GroupedRunMerge();
  GroupedRunMerge(const GroupedRunMerge&) = delete;
  GroupedRunMerge& operator=(const GroupedRunMerge&) = delete;

  // False when a thread could not be started: the merge is then to be made another way.
  bool running() const noexcept { return running_; }

  const SortedEntry* Next();
  // The start of the key of the entry Next gave last.
  const EntryKey::Prefix& prefix() const noexcept {
    return handed_out_->batches[handed_out_->reading].prefixes[handed_out_->at];
  }
  std::uint64_t tie() const noexcept {
    return handed_out_->batches[handed_out_->reading].ties[handed_out_->at];
  }

 private:
  // Entries a batch holds, at least and at most: a batch of thousands is handed over
  // seldom enough that neither side waits on the other's turn.
  static constexpr std::size_t kFewestBatched = 64;
  static constexpr std::size_t kMostBatched = 8192;

  struct Batch {
    std::vector<SortedEntry> entries;
    std::vector<EntryKey::Prefix> prefixes;
    std::vector<std::uint64_t> ties;
    std::size_t count = 0;
    bool last = false;  // the group's order ends with it
    std::exception_ptr failure;
  };
  struct Group {
    std::unique_ptr<RunMerge> merge;
    std::array<Batch, 2> batches;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t ready = 0;    // batches filled and not yet given back
    std::size_t filling = 0;  // the batch the thread fills next
    std::size_t reading = 0;  // the batch the caller reads
    std::size_t at = 0;       // the next entry of it
    bool held = false;        // the caller holds the batch `reading`
    bool finished = false;    // the caller has read the group's last entry
    bool stopping = false;
    std::thread thread;
  };

  static void Fill(Group& group, std::size_t batch_entries);
  // The group's next entry made its head: false when it has none left.
  bool Step(Group& group);

  std::vector<std::unique_ptr<Group>> groups_;
  Group* handed_out_ = nullptr;
  bool started_ = false;
  bool running_ = true;
  const EntryOrder& order_;
};

}  // namespace vorn
