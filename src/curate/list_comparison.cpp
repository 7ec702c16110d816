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
// New entries paired with the held ones at once.
constexpr std::size_t kPendingPaired = 64;

}  // namespace

ListComparison::ListComparison(EntryKey key, Sameness sameness, const InputFile* old_list,
                               const InputFile* new_list)
    : order_(std::move(key), sameness), by_places_(order_.key().FitsPrefix()) {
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
    // An old list named on the command line that fits in memory is held there, with room
    // for what is left of the new one after pairing.
    const std::size_t most_held = (memory - memory / 8) / HeldList::kBytesAnEntry;
    if (old_list != nullptr && old_list->length() / kEntrySize <= most_held) {
      const auto held = static_cast<std::size_t>(old_list->length() / kEntrySize);
      held_ = std::make_unique<HeldList>(held, order_);
      pending_.reserve(kPendingPaired);
      const std::size_t left = std::max(memory / 16, memory - held * HeldList::kBytesAnEntry);
      sorted_[kNew] = std::make_unique<ExternalSorter>(order_, left / 2, left / 2);
      sorted_[kOld] = std::make_unique<ExternalSorter>(order_, left / 2, left / 2);
      return;
    }
    for (std::size_t side = 0; side < 2; ++side) {
      // Each list is gathered with the memory of one sort, the old one spilled whole
      // (unless it is small) before the new one is read; the two merges share that memory.
      sorted_[side] = std::make_unique<ExternalSorter>(order_, memory, memory / 8 * 3);
    }
    return;
  }
  // The two lists are looked at side by side from the start, and may be read at once, their
  // keyed places gathered in half the memory left each.
  same_ = std::make_unique<SameRuns>(*journals_[0], *journals_[1], order_);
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
  if (held_) {
    held_->Seal();
    return;
  }
  if (!by_places_) {
    sorted_[0]->SpillGathered();
    return;
  }
  journals_[0]->Seal();
  keyed_[0]->Seal();
}

void ListComparison::StopHolding() {
  const std::size_t memory = Memory();
  sorted_[kOld] = std::make_unique<ExternalSorter>(order_, memory, memory / 8 * 3);
  held_->ForEachUnpaired([&](const ListRecord& entry, std::uint64_t place) {
    sorted_[kOld]->Add(entry, static_cast<std::uint32_t>(kOld), place + 1, place);
  });
  held_.reset();
  sorted_[kNew] = std::make_unique<ExternalSorter>(order_, memory, memory / 8 * 3);
}

void ListComparison::PairPending() {
  const std::uint64_t first = counted_[kNew].added - pending_.size();
  held_->Pair(pending_.data(), pending_.size(), [&](std::size_t i) {
    sorted_[kNew]->Add(pending_[i], static_cast<std::uint32_t>(kNew), first + i + 1, first + i);
  });
  pending_.clear();
}

void ListComparison::Add(std::size_t side, const ListRecord& entry) {
  const std::uint64_t place = counted_[side].added++;
  if (held_) {
    if (side == kNew) {
      pending_.push_back(entry);
      if (pending_.size() == kPendingPaired) PairPending();
      return;
    }
    if (held_->Add(entry)) return;
    StopHolding();
  }
  if (!by_places_) {
    sorted_[side]->Add(entry, static_cast<std::uint32_t>(side), place + 1, place);
    return;
  }
  const EntryKey::Prefix prefix = order_.PrefixOf(entry);
  if (!prefix.whole) counted_[side].all_whole = false;
  keyed_[side]->Add(prefix, place);
  journals_[side]->Add(entry);
}

DiffCounts ListComparison::Compare(ListDifferences& differences) {
  if (!old_ended_) EndOld();
  if (held_) {
    PairPending();
    // What is left of the old list is sorted too; where nothing is, all were the same.
    held_->ForEachUnpaired([&](const ListRecord& entry, std::uint64_t place) {
      sorted_[kOld]->Add(entry, static_cast<std::uint32_t>(kOld), place + 1, place);
    });
    DiffCounts counts;
    if (sorted_[kOld]->size() + sorted_[kNew]->size() > 0) {
      HeldList::PairedBefore paired(*held_);
      counts = CompareLists(*sorted_[kOld], *sorted_[kNew], order_, differences, &paired);
    }
    counts.same += held_->paired();
    return counts;
  }
  Unsettled unsettled;
  if (by_places_) {
    journals_[1]->Seal();
    same_->Seal();
    // Where every prefix is whole, what is left to sort is only the entries of keys not all
    // in runs.
    if (counted_[kOld].all_whole && counted_[kNew].all_whole) {
      if (const std::optional<DiffCounts> counts = CompareByPlaces(differences, unsettled)) {
        return *counts;
      }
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
      sorted_[side] = std::make_unique<ExternalSorter>(order_, memory, memory / 8 * 3);
      SortAgain(side, unsettled.walked ? &unsettled.places[side] : nullptr);
      sorted_[side]->SpillGathered();
    }
  } else {
    sorted_[1]->SpillGathered();
  }
  DiffCounts counts = CompareLists(*sorted_[0], *sorted_[1], order_, differences);
  counts.same += unsettled.same;
  return counts;
}

void ListComparison::SortAgain(std::size_t side, std::vector<std::unique_ptr<PlaceSet>>* only) {
  EntryJournal& journal = *journals_[side];
  ExternalSorter& sorted = *sorted_[side];
  journal.Rewind();
  if (only == nullptr) {
    std::uint64_t place = 0;
    while (const ListRecord* entry = journal.Next()) {
      sorted.Add(*entry, static_cast<std::uint32_t>(side), place + 1, place);
      ++place;
    }
    return;
  }
  // The places of each set in ascending order, the smallest of them next; the entries
  // between passed over unread. A place is in one set at most.
  const std::uint64_t none = counted_[side].added;
  std::vector<std::uint64_t> heads(only->size());
  const auto take = [&](std::size_t s) {
    if (!(*only)[s]->Take(heads[s])) heads[s] = none;
  };
  for (std::size_t s = 0; s < heads.size(); ++s) take(s);
  for (;;) {
    const auto next = std::min_element(heads.begin(), heads.end());
    if (next == heads.end() || *next == none) return;
    const std::uint64_t place = *next;
    take(static_cast<std::size_t>(next - heads.begin()));
    journal.SkipTo(place);
    const ListRecord* const entry = journal.Next();
    if (entry == nullptr) return;
    sorted.Add(*entry, static_cast<std::uint32_t>(side), place + 1, place);
  }
}

std::vector<EntryKey::Prefix> ListComparison::KeysOfUnmatched() const {
  std::vector<EntryKey::Prefix> keys = same_->unmatched_new();
  ListRecord entry;
  same_->ForEachUncoveredOld(counted_[kOld].added, [&](std::uint64_t place) {
    journals_[0]->Fetch(place, entry);
    keys.push_back(order_.PrefixOf(entry));
  });
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::size_t ListComparison::PairingThreads() const noexcept {
  return buffer_sizes::kThreads ? kPairingThreads : 1;
}

std::optional<DiffCounts> ListComparison::CompareByPlaces(ListDifferences& differences,
                                                          Unsettled& unsettled) {
  keyed_[1]->Seal();
  const std::uint64_t entries = counted_[kOld].added + counted_[kNew].added;
  const std::uint64_t most_fetches = std::max<std::uint64_t>(entries / 4, kFewFetches);
  PlacePairing pairing(*journals_[0], *journals_[1], *same_, *order_.sameness());
  // Editions of one list: the entries in no run, on either side, are few. The runs were
  // found in the lists as their files held them when they were opened, each new entry in
  // a run or told of: unless a file's length said otherwise than its entries (a file of
  // /proc, a stale length on a network), then only the runs are sure, and the places of
  // every entry are walked.
  bool paired = false;
  if (same_->all_told() && same_->looked() == counted_[kNew].added &&
      counted_[kOld].added - same_->covered() <= SameRuns::kMostUnmatched) {
    paired =
        pairing.PairKeys(*keyed_[0], *keyed_[1], KeysOfUnmatched(), most_fetches, Memory() / 8);
  }
  // Else each entry in no run is fetched at least once: past the bound, its entries are
  // sorted rather than fetched (a fetch costs what sorting a few entries does), and the
  // walk is not even begun.
  if (!paired && entries - std::min(2 * same_->covered(), entries) <= most_fetches) {
    paired = pairing.Pair(*keyed_[0], *keyed_[1], most_fetches, PairingThreads(), Memory() / 8);
  }
  if (!paired) {
    // What is to be sorted: only the entries of keys not all in runs.
    unsettled.same =
        pairing.Unsettled(*keyed_[0], *keyed_[1], PairingThreads(), Memory() / 8 / PairingThreads(),
                          unsettled.places[kOld], unsettled.places[kNew]);
    unsettled.walked = true;
    return std::nullopt;
  }
  // The keyed places' files, whose pages the host gives back one by one, are closed on a
  // thread of their own while the differences are told.
  const DoneBehind released([old_keyed = keyed_[0].release(), new_keyed = keyed_[1].release()] {
    delete old_keyed;
    delete new_keyed;
  });
  // Every fetch is done: what they read is what the lists held when they were opened, or
  // nothing is told.
  journals_[0]->Recheck();
  journals_[1]->Recheck();
  return pairing.Tell(differences);
}

}  // namespace vorn
