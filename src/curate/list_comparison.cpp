#include "curate/list_comparison.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "curate/place_pairing.h"
#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

namespace {

// A fetch costs about what sorting four entries does: past a quarter of them, sorting
// costs less; the few of a small list cost little either way.
constexpr std::uint64_t kFewFetches = std::uint64_t{64} * 1024;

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
    // Only lists read again from their files: the entries of others would be kept whole in
    // the temporary room, and sorted again there when the lists prove no editions. Lists
    // that do not begin alike are no editions of one: their entries are sorted.
    std::uint64_t entries = 0;
    by_places_ = journals_[0]->IsListAhead(entries) && journals_[1]->IsListAhead(entries) &&
                 SameRuns::LookAlike(*journals_[0], *journals_[1]);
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
  // The two lists are looked at side by side from the start, and may be read at once, their
  // keyed places gathered in half the memory left each.
  same_ = std::make_unique<SameRuns>(*journals_[0], *journals_[1], key_);
  for (std::unique_ptr<KeyedPlaceSorter>& keyed : keyed_) {
    keyed = std::make_unique<KeyedPlaceSorter>(MemoryBeside(SameRuns::kMemory) / 2);
  }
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
    // Half the memory each: the keyed places' buffers, given back, stay with the program
    // (the allocator keeps them for what comes next), and buffers of the same size fit
    // where they were rather than beside them.
    for (std::size_t side = 0; side < 2; ++side) {
      const std::size_t memory = Memory() / 2;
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
  DifferenceTeller teller(*journals_[0], *journals_[1], differences, counts);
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
        teller.Matched(old_keyed->place, new_keyed->place);
      }
    }
    for (; old_keyed != nullptr; old_keyed = old_places[0].Next()) {
      if (same_->Covered(old_keyed->place)) ++covered_of_keys;
      ++counts.removed;
      teller.Removed(old_keyed->place);
    }
    for (; new_keyed != nullptr; new_keyed = new_places[0].Next()) {
      ++counts.added;
      teller.Added(new_keyed->place);
    }
  }
  counts.same += same_->covered() - covered_of_keys;
  journals_[0]->Recheck();
  journals_[1]->Recheck();
  return counts;
}

std::optional<DiffCounts> ListComparison::CompareByPlaces(ListDifferences& differences) {
  keyed_[1]->Seal();
  // Editions of one list: the entries in no run, on either side, are few. The runs were
  // found in the lists as their files held them when they were opened, each new entry in
  // a run or told of: unless a file's length said otherwise than its entries (a file of
  // /proc, a stale length on a network), then only the runs are sure, and the places of
  // every entry are paired.
  if (same_->all_told() && same_->looked() == counted_[kNew].added &&
      counted_[kOld].added - same_->covered() <= SameRuns::kMostUnmatched) {
    return CompareUnmatched(differences);
  }
  // Else both lists' keyed places are paired, all of them, in ranges of keys on threads.
  const std::uint64_t most_fetches =
      std::max<std::uint64_t>((counted_[kOld].added + counted_[kNew].added) / 4, kFewFetches);
  // Each new entry in no run is fetched at least once (added, or a match not known the
  // same): past the bound, the pairing is not even begun.
  if (counted_[kNew].added - std::min(same_->covered(), counted_[kNew].added) > most_fetches) {
    return std::nullopt;
  }
  PlacePairing pairing;
  if (!pairing.Pair(*keyed_[0], *keyed_[1], *same_, most_fetches,
                    buffer_sizes::kThreads ? kPairingThreads : 1, Memory() / 8)) {
    return std::nullopt;
  }
  // The keyed places' files, whose pages the host gives back one by one, are closed on a
  // thread of their own while the differences are told.
  const DoneBehind released([old_keyed = keyed_[0].release(), new_keyed = keyed_[1].release()] {
    delete old_keyed;
    delete new_keyed;
  });

  journals_[0]->Recheck();
  journals_[1]->Recheck();
  DiffCounts counts;
  DifferenceTeller teller(*journals_[0], *journals_[1], differences, counts);
  pairing.Tell(teller, counts);
  // What was fetched is what the lists held when they were read.
  journals_[0]->Recheck();
  journals_[1]->Recheck();
  return counts;
}

}  // namespace vorn
