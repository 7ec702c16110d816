#include "curate/list_comparison.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "curate/spill_file.h"
#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

namespace {

constexpr std::uint64_t kNoPlace = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kFewFetches = std::uint64_t{64} * 1024;

// A difference found by the keyed places, to be told once its entries are fetched: an
// entry removed (no new place), added (no old place), or a match not known the same.
struct Pending {
  std::uint64_t old_place;
  std::uint64_t new_place;
};

// The pending differences of one range of keys, in their order: a bound's worth in memory,
// the rest in a SpillFile, read back in the order they came.
class PendingLog {
 public:
  explicit PendingLog(std::size_t memory)
      : capacity_(std::max<std::size_t>(1, memory / sizeof(Pending))) {}

  void Add(const Pending& pending) {
    if (kept_.size() < capacity_) {
      kept_.push_back(pending);
      return;
    }
    if (!file_) file_ = std::make_unique<SpillFile>();
    std::memcpy(file_->Claim(sizeof pending), &pending, sizeof pending);
    ++spilled_;
  }

  template <typename Tell>
  void ReadBack(Tell tell) {
    for (const Pending& pending : kept_) tell(pending);
    if (!file_) return;
    file_->Flush();
    std::vector<Pending>().swap(kept_);
    std::vector<Pending> read(std::min<std::uint64_t>(spilled_, capacity_));
    for (std::uint64_t done = 0; done < spilled_;) {
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(spilled_ - done, read.size()));
      file_->ReadAt(read.data(), count * sizeof(Pending), done * sizeof(Pending));
      for (std::size_t i = 0; i < count; ++i) tell(read[i]);
      done += count;
    }
  }

 private:
  std::size_t capacity_;
  std::vector<Pending> kept_;
  std::unique_ptr<SpillFile> file_;
  std::uint64_t spilled_ = 0;
};

// What the pairing of one range of keys found: the counts known, the differences pending.
struct PairedRange {
  explicit PairedRange(std::size_t memory) : pending(memory) {}
  DiffCounts counts;  // removed and added; the same where known
  PendingLog pending;
  std::exception_ptr failure;
};

// The keyed places of one range of keys, old and new, matched as CompareLists matches the
// entries: the n-th place of a prefix in the old list with the n-th in the new. Stops
// once `fetches` (shared by every range) passes `most_fetches`.
void Pair(KeyedPlaceRange& old_places, KeyedPlaceRange& new_places, const SameRuns& same,
          PairedRange& paired, std::atomic<std::uint64_t>& fetches, std::uint64_t most_fetches) {
  const KeyedPlace* old_keyed = old_places.Next();
  const KeyedPlace* new_keyed = new_places.Next();
  std::uint64_t fetching = 0;
  const auto fetch = [&](std::uint64_t count) {
    fetching += count;
    // Told to the others now and then: a shared count touched at every step would cost more
    // than the step.
    if (fetching >= 4096) fetches.fetch_add(std::exchange(fetching, 0), std::memory_order_relaxed);
  };
  while (old_keyed != nullptr || new_keyed != nullptr) {
    if (fetches.load(std::memory_order_relaxed) > most_fetches) return;
    if (new_keyed == nullptr || (old_keyed != nullptr && old_keyed->prefix < new_keyed->prefix)) {
      paired.pending.Add({old_keyed->place, kNoPlace});
      ++paired.counts.removed;
      fetch(1);
      old_keyed = old_places.Next();
    } else if (old_keyed == nullptr || new_keyed->prefix < old_keyed->prefix) {
      paired.pending.Add({kNoPlace, new_keyed->place});
      ++paired.counts.added;
      fetch(1);
      new_keyed = new_places.Next();
    } else {
      if (same.Same(old_keyed->place, new_keyed->place)) {
        ++paired.counts.same;
      } else {
        paired.pending.Add({old_keyed->place, new_keyed->place});
        fetch(2);
      }
      old_keyed = old_places.Next();
      new_keyed = new_places.Next();
    }
  }
  fetches.fetch_add(fetching, std::memory_order_relaxed);
}

// Tells the differences the keyed places found, their entries fetched from the journals.
class Telling {
 public:
  Telling(const EntryJournal& old_entries, const EntryJournal& new_entries,
          ListDifferences& differences, DiffCounts& counts)
      : old_entries_(old_entries),
        new_entries_(new_entries),
        differences_(differences),
        counts_(counts) {
    new_entry_.input = 1;
  }

  void Removed(std::uint64_t old_place) {
    Fetch(old_entries_, old_place, old_entry_);
    differences_.Removed(old_entry_);
  }
  void Added(std::uint64_t new_place) {
    Fetch(new_entries_, new_place, new_entry_);
    differences_.Added(new_entry_);
  }
  // A match not known to be the same: changed, or the same after all.
  void Matched(std::uint64_t old_place, std::uint64_t new_place) {
    Fetch(old_entries_, old_place, old_entry_);
    Fetch(new_entries_, new_place, new_entry_);
    if (old_entry_.entry.bytes == new_entry_.entry.bytes) {
      ++counts_.same;
      return;
    }
    ++counts_.changed;
    differences_.Changed(old_entry_, new_entry_,
                         ChangedBetween(old_entry_.entry, new_entry_.entry));
  }

 private:
  static void Fetch(const EntryJournal& journal, std::uint64_t place, SortedEntry& into) {
    journal.Fetch(place, into.entry);
    into.number = place + 1;
    into.place = place;
  }

  const EntryJournal& old_entries_;
  const EntryJournal& new_entries_;
  ListDifferences& differences_;
  DiffCounts& counts_;
  SortedEntry old_entry_;
  SortedEntry new_entry_;
};

}  // namespace

ListComparison::ListComparison(EntryKey key, const InputFile* old_list, const InputFile* new_list)
    : key_(std::move(key)), by_places_(key_.FitsPrefix()) {
  const std::size_t memory = Memory();
  if (by_places_) {
    for (std::unique_ptr<EntryJournal>& journal : journals_) {
      journal = std::make_unique<EntryJournal>();
    }
    journals_[0]->NextAreOf(old_list);
    journals_[1]->NextAreOf(new_list);
    // Lists that do not begin alike are no editions of one: their entries are sorted.
    by_places_ = SameRuns::LookAlike(*journals_[0], *journals_[1]);
  }
  if (!by_places_) {
    journals_ = {};
    for (std::size_t side = 0; side < 2; ++side) {
      // Each list is gathered with the memory of one sort, the old one spilled whole
      // (unless it is small) before the new one is read; the two merges share that memory.
      sorted_[side] = std::make_unique<ExternalSorter>(key_, memory, memory / 8 * 3);
    }
    return;
  }
  // Two lists read again from their files are looked at side by side from the start, and
  // may be read at once, their keyed places gathered in half the memory left each; else
  // the new list is looked at once the old one is read, and the old one's places are
  // gathered with the memory left, given back but for what stays in memory of them before
  // the new one's are.
  std::uint64_t entries = 0;
  if (journals_[0]->IsListAhead(entries) && journals_[1]->IsListAhead(entries)) {
    same_ = std::make_unique<SameRuns>(*journals_[0], *journals_[1], key_);
    at_once_ = buffer_sizes::kThreads;
    for (std::unique_ptr<KeyedPlaceSorter>& keyed : keyed_) {
      keyed = std::make_unique<KeyedPlaceSorter>(MemoryBeside(SameRuns::kMemory) / 2);
    }
    return;
  }
  keyed_[0] = std::make_unique<KeyedPlaceSorter>(MemoryBeside(0));
}

ListComparison::~ListComparison() = default;

std::size_t ListComparison::Memory() { return ExternalSorter::DefaultMemory(); }

std::size_t ListComparison::MemoryBeside(std::size_t held) {
  const std::size_t memory = Memory();
  return std::max(memory / 4, memory - std::min(held, memory));
}

void ListComparison::EndOld() {
  old_ended_ = true;
  if (!by_places_) {
    sorted_[0]->SpillGathered();
    return;
  }
  journals_[0]->Seal();
  keyed_[0]->Seal();
  if (!same_) same_ = std::make_unique<SameRuns>(*journals_[0], *journals_[1], key_);
  if (!keyed_[1]) {
    keyed_[1] = std::make_unique<KeyedPlaceSorter>(
        MemoryBeside(keyed_[0]->memory_held() + SameRuns::kMemory));
  }
}

void ListComparison::Add(std::size_t side, const ListRecord& entry) {
  const std::uint64_t place = counted_[side].added++;
  if (!by_places_) {
    sorted_[side]->Add(entry, static_cast<std::uint32_t>(side), place + 1, place);
    return;
  }
  const EntryKey::Prefix prefix = key_.PrefixOf(entry);
  if (!prefix.whole) counted_[side].all_whole = false;
  keyed_[side]->Add(prefix, place);
  journals_[side]->Add(entry);
  if (side == kNew) same_->Look(entry);
}

DiffCounts ListComparison::Compare(ListDifferences& differences) {
  if (!old_ended_) EndOld();
  if (by_places_) {
    journals_[1]->Seal();
    same_->Seal();
    if (counted_[kOld].all_whole && counted_[kNew].all_whole) {
      if (const std::optional<DiffCounts> counts = CompareByPlaces(differences)) return *counts;
    }
    // What follows reads the journals again: the keyed places are done with.
    keyed_[0].reset();
    keyed_[1].reset();
    same_.reset();
    for (std::size_t side = 0; side < 2; ++side) {
      const std::size_t memory = ExternalSorter::DefaultMemory();
      sorted_[side] = std::make_unique<ExternalSorter>(key_, memory, memory / 8 * 3);
      journals_[side]->Rewind();
      std::uint64_t place = 0;
      while (const ListRecord* entry = journals_[side]->Next()) {
        sorted_[side]->Add(*entry, static_cast<std::uint32_t>(side), place + 1, place);
        ++place;
      }
      sorted_[side]->SpillGathered();
    }
  } else {
    sorted_[1]->SpillGathered();
  }
  return CompareLists(*sorted_[0], *sorted_[1], key_, differences);
}

DiffCounts ListComparison::CompareUnmatched(ListDifferences& differences) {
  // Nothing is told of lists that changed since they were read; what changes while it is
  // told is found at the end.
  journals_[0]->Recheck();
  journals_[1]->Recheck();
  // The keys of every entry in no run, each once, in order.
  std::vector<EntryKey::Prefix> keys = same_->unmatched_new();
  ListRecord entry;
  same_->ForEachUncoveredOld(counted_[kOld].added, [&](std::uint64_t place) {
    journals_[0]->Fetch(place, entry);
    keys.push_back(key_.PrefixOf(entry));
  });
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<KeyedPlaceRange> old_places = keyed_[0]->RangesBetween({});
  std::vector<KeyedPlaceRange> new_places = keyed_[1]->RangesBetween({});
  DiffCounts counts;
  Telling telling(*journals_[0], *journals_[1], differences, counts);
  // The entries of those keys, matched as every other is, in runs or not; the runs'
  // entries of other keys are the same, and counted so.
  std::uint64_t covered_of_keys = 0;
  for (const EntryKey::Prefix& key : keys) {
    old_places[0].SeekTo(key);
    new_places[0].SeekTo(key);
    const KeyedPlace* old_keyed = old_places[0].Next();
    const KeyedPlace* new_keyed = new_places[0].Next();
    for (; old_keyed != nullptr && new_keyed != nullptr;
         old_keyed = old_places[0].Next(), new_keyed = new_places[0].Next()) {
      if (same_->Covered(old_keyed->place)) ++covered_of_keys;
      if (same_->Same(old_keyed->place, new_keyed->place)) {
        ++counts.same;
      } else {
        telling.Matched(old_keyed->place, new_keyed->place);
      }
    }
    for (; old_keyed != nullptr; old_keyed = old_places[0].Next()) {
      if (same_->Covered(old_keyed->place)) ++covered_of_keys;
      ++counts.removed;
      telling.Removed(old_keyed->place);
    }
    for (; new_keyed != nullptr; new_keyed = new_places[0].Next()) {
      ++counts.added;
      telling.Added(new_keyed->place);
    }
  }
  counts.same += same_->covered() - covered_of_keys;
  journals_[0]->Recheck();
  journals_[1]->Recheck();
  return counts;
}

std::optional<DiffCounts> ListComparison::CompareByPlaces(ListDifferences& differences) {
  keyed_[1]->Seal();
  // Editions of one list: the entries in no run, on either side, are few.
  if (same_->all_told() && counted_[kOld].added - same_->covered() <= SameRuns::kMostUnmatched) {
    return CompareUnmatched(differences);
  }
  // Both lists' keyed places parted by the same bounds, each range paired on a thread.
  std::vector<EntryKey::Prefix> samples = keyed_[0]->Samples();
  const std::vector<EntryKey::Prefix> new_samples = keyed_[1]->Samples();
  samples.insert(samples.end(), new_samples.begin(), new_samples.end());
  const std::vector<EntryKey::Prefix> bounds =
      KeyedPlaceSorter::BoundsOf(std::move(samples), buffer_sizes::kThreads ? kPairingThreads : 1);
  std::vector<KeyedPlaceRange> old_ranges = keyed_[0]->RangesBetween(bounds);
  std::vector<KeyedPlaceRange> new_ranges = keyed_[1]->RangesBetween(bounds);
  std::vector<std::unique_ptr<PairedRange>> paired;
  const std::size_t memory = ExternalSorter::DefaultMemory();
  for (std::size_t r = 0; r < old_ranges.size(); ++r) {
    paired.push_back(std::make_unique<PairedRange>(memory / 8 / old_ranges.size()));
  }
  // A fetch costs about what sorting four entries does: past a quarter of them, sorting
  // costs less (and the few of a small list cost little either way).
  const std::uint64_t most_fetches =
      std::max<std::uint64_t>((counted_[kOld].added + counted_[kNew].added) / 4, kFewFetches);
  std::atomic<std::uint64_t> fetches{0};
  RunSideBySide(paired.size(), [&](std::size_t r) {
    // A failure is the caller's to raise: carried to its thread, not handled here.
    try {
      Pair(old_ranges[r], new_ranges[r], *same_, *paired[r], fetches, most_fetches);
    } catch (...) {
      paired[r]->failure = std::current_exception();
    }
  });
  for (const std::unique_ptr<PairedRange>& range : paired) {
    if (range->failure) std::rethrow_exception(range->failure);
  }
  if (fetches.load() > most_fetches) return std::nullopt;
  old_ranges.clear();
  new_ranges.clear();
  // The keyed places' files, whose pages the host gives back one by one, are closed on a
  // thread of their own while the differences are told.
  struct JoinedAtTheEnd {
    std::thread thread;
    ~JoinedAtTheEnd() {
      if (thread.joinable()) thread.join();
    }
  } releaser;
  KeyedPlaceSorter* const old_keyed = keyed_[0].release();
  KeyedPlaceSorter* const new_keyed = keyed_[1].release();
  if (!StartThreadOfTheProgram(releaser.thread, [old_keyed, new_keyed] {
        delete old_keyed;
        delete new_keyed;
      })) {
    delete old_keyed;
    delete new_keyed;
  }

  journals_[0]->Recheck();
  journals_[1]->Recheck();
  DiffCounts counts;
  Telling telling(*journals_[0], *journals_[1], differences, counts);
  for (const std::unique_ptr<PairedRange>& range : paired) {
    counts.removed += range->counts.removed;
    counts.added += range->counts.added;
    counts.same += range->counts.same;
    range->pending.ReadBack([&](const Pending& pending) {
      if (pending.new_place == kNoPlace) {
        telling.Removed(pending.old_place);
      } else if (pending.old_place == kNoPlace) {
        telling.Added(pending.new_place);
      } else {
        telling.Matched(pending.old_place, pending.new_place);
      }
    });
  }
  // What was fetched is what the lists held when they were read.
  journals_[0]->Recheck();
  journals_[1]->Recheck();
  return counts;
}

}  // namespace vorn
