#include "curate/place_pairing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

#include "curate/spill_file.h"
#include "platform/buffer_thread.h"

namespace vorn {

namespace {

constexpr std::uint64_t kNoPlace = std::numeric_limits<std::uint64_t>::max();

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

}  // namespace

// What the pairing of one range of keys found: the counts known, the differences pending.
struct PairedRange {
  explicit PairedRange(std::size_t memory) : pending(memory) {}
  DiffCounts counts;  // removed and added; the same where known
  PendingLog pending;
  std::exception_ptr failure;
};

namespace {

// The keyed places of one range of keys, old and new, matched; stops once `fetches`
// (shared by every range) passes `most_fetches`.
void PairRange(KeyedPlaceRange& old_places, KeyedPlaceRange& new_places, const SameRuns& same,
               PairedRange& paired, std::atomic<std::uint64_t>& fetches,
               std::uint64_t most_fetches) {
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

}  // namespace

DifferenceTeller::DifferenceTeller(const EntryJournal& old_entries, const EntryJournal& new_entries,
                                   ListDifferences& differences, DiffCounts& counts)
    : old_entries_(old_entries),
      new_entries_(new_entries),
      differences_(differences),
      counts_(counts) {
  new_entry_.input = 1;
}

void DifferenceTeller::Removed(std::uint64_t old_place) {
  Fetch(old_entries_, old_place, old_entry_);
  differences_.Removed(old_entry_);
}

void DifferenceTeller::Added(std::uint64_t new_place) {
  Fetch(new_entries_, new_place, new_entry_);
  differences_.Added(new_entry_);
}

void DifferenceTeller::Matched(std::uint64_t old_place, std::uint64_t new_place) {
  Fetch(old_entries_, old_place, old_entry_);
  Fetch(new_entries_, new_place, new_entry_);
  if (old_entry_.entry.bytes == new_entry_.entry.bytes) {
    ++counts_.same;
    return;
  }
  ++counts_.changed;
  differences_.Changed(old_entry_, new_entry_, ChangedBetween(old_entry_.entry, new_entry_.entry));
}

void DifferenceTeller::Fetch(const EntryJournal& journal, std::uint64_t place, SortedEntry& into) {
  journal.Fetch(place, into.entry);
  into.number = place + 1;
  into.place = place;
}

PlacePairing::PlacePairing() = default;
PlacePairing::~PlacePairing() = default;

bool PlacePairing::Pair(KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places,
                        const SameRuns& same, std::uint64_t most_fetches, std::size_t ranges,
                        std::size_t memory) {
  std::vector<EntryKey::Prefix> samples = old_places.Samples();
  const std::vector<EntryKey::Prefix> new_samples = new_places.Samples();
  samples.insert(samples.end(), new_samples.begin(), new_samples.end());
  const std::vector<EntryKey::Prefix> bounds =
      KeyedPlaceSorter::BoundsOf(std::move(samples), ranges);
  std::vector<KeyedPlaceRange> old_ranges = old_places.RangesBetween(bounds);
  std::vector<KeyedPlaceRange> new_ranges = new_places.RangesBetween(bounds);
  paired_.clear();
  for (std::size_t r = 0; r < old_ranges.size(); ++r) {
    paired_.push_back(std::make_unique<PairedRange>(memory / old_ranges.size()));
  }
  std::atomic<std::uint64_t> fetches{0};
  RunSideBySide(paired_.size(), [&](std::size_t r) {
    // A failure is the caller's to raise: carried to its thread, not handled here.
    try {
      PairRange(old_ranges[r], new_ranges[r], same, *paired_[r], fetches, most_fetches);
    } catch (...) {
      paired_[r]->failure = std::current_exception();
    }
  });
  for (const std::unique_ptr<PairedRange>& range : paired_) {
    if (range->failure) std::rethrow_exception(range->failure);
  }
  if (fetches.load() <= most_fetches) return true;
  paired_.clear();
  return false;
}

void PlacePairing::Tell(DifferenceTeller& teller, DiffCounts& counts) {
  for (const std::unique_ptr<PairedRange>& range : paired_) {
    counts.removed += range->counts.removed;
    counts.added += range->counts.added;
    counts.same += range->counts.same;
    range->pending.ReadBack([&](const Pending& pending) {
      if (pending.new_place == kNoPlace) {
        teller.Removed(pending.old_place);
      } else if (pending.old_place == kNoPlace) {
        teller.Added(pending.new_place);
      } else {
        teller.Matched(pending.old_place, pending.new_place);
      }
    });
  }
  paired_.clear();
}

}  // namespace vorn
