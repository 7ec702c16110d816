#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "curate/carried_failure.h"
#include "curate/sorted_range.h"
#include "platform/buffer_thread.h"

namespace vorn {

// The merge of many sorted runs with the runs parted in groups, each merged on a thread of
// its own into batches, and the groups' orders merged on the caller's: the merge of many
// runs, the longest step of a large sort, then takes a fraction of its time. The runs are
// dealt to the groups in turn, so that each group holds runs of the whole order and all of
// them work at once whatever order the records came in: runs of records that came in
// order follow one another, and groups of neighbours would take turns. A failure of a
// group's thread (a read of the temporary file) is raised on the caller's.
template <typename Codec>
class GroupedMerge {
 public:
  using Head = typename Codec::Head;
  using Run = SortedRun<Codec>;
  static constexpr std::size_t kMostGroups = 4;

  // `memory` is shared among the groups' batches and their runs' reads.
  GroupedMerge(const Codec& codec, const std::vector<const Run*>& runs, std::size_t memory)
      : codec_(codec) {
    const std::size_t count = std::clamp<std::size_t>(runs.size() / 8, 1, kMostGroups);
    // A third of the memory for the batches, two each group, the rest for the runs' reads.
    const std::size_t batch_heads = std::clamp<std::size_t>(memory / 3 / (count * 2 * sizeof(Head)),
                                                            kFewestBatched, kMostBatched);
    const std::size_t group_memory = (memory - memory / 3) / count;
    for (std::size_t g = 0; g < count; ++g) {
      std::vector<const Run*> dealt;
      for (std::size_t r = g; r < runs.size(); r += count) dealt.push_back(runs[r]);
      Group& group = *groups_.emplace_back(std::make_unique<Group>());
      group.range =
          std::make_unique<SortedRange<Codec>>(codec, dealt, nullptr, nullptr, group_memory);
      for (Batch& batch : group.batches) batch.heads.resize(batch_heads);
    }
    // The threads start once every group is made: a read or an allocation that fails above
    // then leaves no thread running behind an object never made.
    for (const std::unique_ptr<Group>& group : groups_) {
      // Signals are the job's thread's alone, as for the program's other threads.
      Group* const filled = group.get();
      if (!StartThreadOfTheProgram(group->thread, [filled] { Fill(*filled); })) {
        running_ = false;
        return;
      }
    }
  }
  ~GroupedMerge() {
    for (const std::unique_ptr<Group>& group : groups_) {
      {
        const std::lock_guard lock(group->mutex);
        group->stopping = true;
      }
      group->changed.notify_all();
      if (group->thread.joinable()) group->thread.join();
    }
  }
  GroupedMerge(const GroupedMerge&) = delete;
  GroupedMerge& operator=(const GroupedMerge&) = delete;

  // False when a thread could not be started: the merge is then to be made another way.
  bool running() const noexcept { return running_; }

  // The next record in order, valid until the next call; nullptr after the last.
  Head* Next() {
    if (!started_) {
      started_ = true;
      for (const std::unique_ptr<Group>& group : groups_) Step(*group);
    } else if (handed_out_ != nullptr) {
      Step(*handed_out_);
    }
    handed_out_ = nullptr;
    Head* first = nullptr;
    for (const std::unique_ptr<Group>& group : groups_) {
      if (group->finished) continue;
      Head& head = group->heads[group->at];
      if (first != nullptr && !codec_.Before(head, *first)) continue;
      first = &head;
      handed_out_ = group.get();
    }
    return first;
  }

 private:
  // Records a batch holds, at least and at most: a batch of thousands is handed over
  // seldom enough that neither side waits on the other's turn.
  static constexpr std::size_t kFewestBatched = 64;
  static constexpr std::size_t kMostBatched = 8192;

  struct Batch {
    std::vector<Head> heads;
    std::size_t count = 0;
    bool last = false;  // the group's order ends with it
    CarriedFailure failure;
  };
  // What the caller reads at every record lies on a cache line of its own, apart from what
  // the group's thread writes.
  struct Group {
    std::unique_ptr<SortedRange<Codec>> range;
    std::array<Batch, 2> batches;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t ready = 0;    // batches filled and not yet given back
    std::size_t filling = 0;  // the batch the thread fills next
    bool stopping = false;
    std::thread thread;
    alignas(64) Head* heads = nullptr;  // of the batch the caller reads
    std::size_t reading = 0;            // the batch the caller reads
    std::size_t at = 0;                 // the next record of it
    std::size_t count = 0;              // its records
    bool held = false;                  // the caller holds the batch `reading`
    bool finished = false;              // the caller has read the group's last record
  };

  static void Fill(Group& group) {
    for (;;) {
      {
        std::unique_lock lock(group.mutex);
        group.changed.wait(lock, [&] { return group.ready < 2 || group.stopping; });
        if (group.stopping) return;
      }
      Batch& batch = group.batches[group.filling];
      // Counted here, and stored once the batch is full: a count stored with each record
      // would share its cache line with what the caller reads of the group at every record.
      std::size_t count = 0;
      Head* const heads = batch.heads.data();
      const std::size_t room = batch.heads.size();
      batch.failure.Run([&] {
        while (count < room) {
          const Head* const head = group.range->Next();
          if (head == nullptr) break;
          heads[count++] = *head;
        }
      });
      batch.count = count;
      batch.last = count < room || batch.failure.failed();
      {
        const std::lock_guard lock(group.mutex);
        ++group.ready;
        group.filling ^= 1;
      }
      group.changed.notify_all();
      if (batch.last) return;
    }
  }

  // The group's next record made its head: false when it has none left.
  bool Step(Group& group) {
    if (group.held) {
      if (++group.at < group.count) return true;
      if (group.batches[group.reading].last) {
        group.finished = true;
        return false;
      }
      {
        const std::lock_guard lock(group.mutex);
        --group.ready;
        group.reading ^= 1;
      }
      group.changed.notify_all();
    }
    std::unique_lock lock(group.mutex);
    group.changed.wait(lock, [&] { return group.ready > 0; });
    lock.unlock();
    group.held = true;
    group.at = 0;
    Batch& batch = group.batches[group.reading];
    batch.failure.Raise();
    group.heads = batch.heads.data();
    group.count = batch.count;
    if (group.count > 0) return true;
    group.finished = true;
    return false;
  }

  const Codec& codec_;
  std::vector<std::unique_ptr<Group>> groups_;
  Group* handed_out_ = nullptr;
  bool started_ = false;
  bool running_ = true;
};

}  // namespace vorn
