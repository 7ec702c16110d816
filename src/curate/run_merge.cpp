#include "curate/run_merge.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/buffer_thread.h"

namespace vorn {

RunMerge::RunMerge(const std::vector<SpilledRun>& runs, const EntryOrder& order, std::size_t memory)
    : order_(order),
      buffer_records_(std::clamp<std::size_t>(
          memory / std::max<std::size_t>(runs.size(), 1) / kSpilledRecordSize, kFewestBuffered,
          kMostBuffered)) {
  readers_.reserve(runs.size());
  for (const SpilledRun& run : runs) {
    Reader& reader = readers_.emplace_back();
    reader.buffer = std::make_unique_for_overwrite<char[]>(buffer_records_ * kSpilledRecordSize);
    reader.file = run.file;
    reader.next_offset = run.offset;
    reader.left_in_file = run.count;
    if (Advance(reader)) heap_.push_back(readers_.size() - 1);
  }
  const auto after = [this](std::size_t a, std::size_t b) { return After(a, b); };
  std::make_heap(heap_.begin(), heap_.end(), after);
}

const SortedEntry* RunMerge::Next() {
  const auto after = [this](std::size_t a, std::size_t b) { return After(a, b); };
  // The reader handed out last still sits at the back, outside the heap proper, where prefix()
  // finds it. It moves on only now, because Advance overwrites the entry the caller was given;
  // then it rejoins the heap or, at the end of its run, leaves it.
  if (handed_out_) {
    handed_out_ = false;
    if (Advance(readers_[heap_.back()])) {
      std::push_heap(heap_.begin(), heap_.end(), after);
    } else {
      heap_.pop_back();
    }
  }
  if (heap_.empty()) return nullptr;
  std::pop_heap(heap_.begin(), heap_.end(), after);
  handed_out_ = true;
  return &readers_[heap_.back()].current;
}

bool RunMerge::Advance(Reader& reader) {
  if (reader.at == reader.buffered) {
    if (reader.left_in_file == 0) return false;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(reader.left_in_file, buffer_records_));
    reader.file->ReadAt(reader.buffer.get(), count * kSpilledRecordSize, reader.next_offset);
    reader.next_offset += count * kSpilledRecordSize;
    reader.left_in_file -= count;
    reader.buffered = count;
    reader.at = 0;
  }
  UnpackSpilled(reader.buffer.get() + reader.at++ * kSpilledRecordSize, reader.current);
  reader.prefix = order_.PrefixOf(reader.current.entry);
  reader.tie = 0;
  return true;
}

bool RunMerge::After(std::size_t a, std::size_t b) noexcept {
  Reader& x = readers_[a];
  Reader& y = readers_[b];
  return order_.Before(y.prefix, y.tie, y.current.place, x.prefix, x.tie, x.current.place, [&] {
    return std::pair{&y.current.entry, &x.current.entry};
  });
}

GroupedRunMerge::GroupedRunMerge(const std::vector<SpilledRun>& runs, const EntryOrder& order,
                                 std::size_t memory)
    : order_(order) {
  const std::size_t count = std::clamp<std::size_t>(runs.size() / 8, 1, kMostGroups);
  // A third of the memory for the batches, two each group, the rest for the runs' reads.
  const std::size_t batch_entries = std::clamp<std::size_t>(
      memory / 3 / (count * 2 * (sizeof(SortedEntry) + sizeof(EntryKey::Prefix) + 8)),
      kFewestBatched, kMostBatched);
  const std::size_t group_memory = (memory - memory / 3) / count;
  for (std::size_t g = 0; g < count; ++g) {
    const std::vector<SpilledRun> part(
        runs.begin() + static_cast<std::ptrdiff_t>(runs.size() * g / count),
        runs.begin() + static_cast<std::ptrdiff_t>(runs.size() * (g + 1) / count));
    Group& group = *groups_.emplace_back(std::make_unique<Group>());
    group.merge = std::make_unique<RunMerge>(part, order, group_memory);
    for (Batch& batch : group.batches) {
      batch.entries.resize(batch_entries);
      batch.prefixes.resize(batch_entries);
      batch.ties.resize(batch_entries);
    }
  }
  // The threads start once every group is made: a read or an allocation that fails above
  // then leaves no thread running behind an object never made.
  for (const std::unique_ptr<Group>& group : groups_) {
    // Signals are the job's thread's alone, as for the program's other threads.
    Group* const filled = group.get();
    if (!StartThreadOfTheProgram(group->thread,
                                 [filled, batch_entries] { Fill(*filled, batch_entries); })) {
      running_ = false;
      return;
    }
  }
}

GroupedRunMerge::~GroupedRunMerge() {
  for (const std::unique_ptr<Group>& group : groups_) {
    {
      // Set under the mutex, so that the change cannot fall between Fill's check and its sleep and
      // be missed. Fill looks at it between batches only, so the join may wait for one to be
      // filled.
      const std::lock_guard lock(group->mutex);
      group->stopping = true;
    }
    group->changed.notify_all();
    if (group->thread.joinable()) group->thread.join();
  }
}

void GroupedRunMerge::Fill(Group& group, std::size_t batch_entries) {
  for (;;) {
    {
      std::unique_lock lock(group.mutex);
      group.changed.wait(lock, [&] { return group.ready < 2 || group.stopping; });
      if (group.stopping) return;
    }
    Batch& batch = group.batches[group.filling];
    batch.count = 0;
    // The failure is the caller's to raise: it is carried to its thread with the batch.
    try {
      while (batch.count < batch_entries) {
        const SortedEntry* const sorted = group.merge->Next();
        if (sorted == nullptr) break;
        // A copy of known size, made in line.
        std::memcpy(&batch.entries[batch.count], sorted, sizeof(SortedEntry));
        batch.prefixes[batch.count] = group.merge->prefix();
        batch.ties[batch.count] = group.merge->tie();
        ++batch.count;
      }
    } catch (...) {
      batch.failure = std::current_exception();
    }
    batch.last = batch.count < batch_entries || batch.failure;
    {
      const std::lock_guard lock(group.mutex);
      ++group.ready;
      group.filling ^= 1;
    }
    group.changed.notify_all();
    if (batch.last) return;
  }
}

bool GroupedRunMerge::Step(Group& group) {
  if (group.held) {
    Batch& batch = group.batches[group.reading];
    if (++group.at < batch.count) return true;
    if (batch.last) {
      group.finished = true;
      return false;
    }
    {
      // Giving the batch back lets the thread overwrite it, so this waits until the caller asks
      // for the entry after its last one.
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
  // Raised before any entry of the failed batch is handed out, though some may have been gathered
  // ahead of the failure.
  if (batch.failure) std::rethrow_exception(batch.failure);
  if (batch.count > 0) return true;
  group.finished = true;
  return false;
}

const SortedEntry* GroupedRunMerge::Next() {
  if (!started_) {
    started_ = true;
    for (const std::unique_ptr<Group>& group : groups_) Step(*group);
  } else if (handed_out_ != nullptr) {
    Step(*handed_out_);
  }
  handed_out_ = nullptr;
  Batch* first = nullptr;
  std::size_t first_at = 0;
  for (const std::unique_ptr<Group>& group : groups_) {
    if (group->finished) continue;
    // The batch the caller reads, whose ties it takes as they are needed.
    Batch& batch = group->batches[group->reading];
    const std::size_t at = group->at;
    if (first != nullptr) {
      const SortedEntry& a = batch.entries[at];
      const SortedEntry& b = first->entries[first_at];
      if (!order_.Before(batch.prefixes[at], batch.ties[at], a.place, first->prefixes[first_at],
                         first->ties[first_at], b.place, [&] {
                           return std::pair{&a.entry, &b.entry};
                         })) {
        continue;
      }
    }
    first = &batch;
    first_at = at;
    handed_out_ = group.get();
  }
  return first != nullptr ? &first->entries[first_at] : nullptr;
}

}  // namespace vorn
