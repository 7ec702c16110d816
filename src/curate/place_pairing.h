#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "curate/entry_journal.h"
#include "curate/keyed_place_sort.h"
#include "curate/list_diff.h"
#include "curate/same_runs.h"

namespace vorn {

// Tells the differences that keyed places found, their entries fetched by place from the
// lists' journals, and counts them in `counts`.
class DifferenceTeller {
 public:
  DifferenceTeller(const EntryJournal& old_entries, const EntryJournal& new_entries,
                   ListDifferences& differences, DiffCounts& counts);

  void Removed(std::uint64_t old_place);
  void Added(std::uint64_t new_place);
  // A match not known to be the same: changed, or the same after all.
  void Matched(std::uint64_t old_place, std::uint64_t new_place);

 private:
  static void Fetch(const EntryJournal& journal, std::uint64_t place, SortedEntry& into);

  const EntryJournal& old_entries_;
  const EntryJournal& new_entries_;
  ListDifferences& differences_;
  DiffCounts& counts_;
  SortedEntry old_entry_;
  SortedEntry new_entry_;
};

struct PairedRange;

// Every keyed place of two lists matched as CompareLists matches their entries (the n-th
// place of a prefix in the old list with the n-th in the new), in ranges of keys that
// follow the same bounds in both, each range on a thread of its own: the removed, added
// and matches not known the same kept, in bounded memory, to be told in the order of the
// key once every range is done.
class PlacePairing {
 public:
  PlacePairing();
  ~PlacePairing();
  PlacePairing(const PlacePairing&) = delete;
  PlacePairing& operator=(const PlacePairing&) = delete;

  // Pairs them in up to `ranges` ranges, what is kept taking `memory`; false, with nothing
  // kept, once what is kept would take more than `most_fetches` fetches to tell.
  bool Pair(KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places, const SameRuns& same,
            std::uint64_t most_fetches, std::size_t ranges, std::size_t memory);
  // After Pair: tells every difference, in the order of the key.
  void Tell(DifferenceTeller& teller, DiffCounts& counts);

 private:
  std::vector<std::unique_ptr<PairedRange>> paired_;
};

}  // namespace vorn
