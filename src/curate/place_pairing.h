#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "curate/difference_log.h"
#include "curate/entry_journal.h"
#include "curate/keyed_place_sort.h"
#include "curate/list_differences.h"
#include "curate/place_set.h"
#include "curate/same_runs.h"

namespace vorn {

struct PairedRange;

// The comparison of two lists by their keyed places (every prefix whole), the entries in
// runs of both known the same (SameRuns): the keys whose entries are all in runs, on both
// sides, are the same, and nothing of them is fetched. The entries of every other key are
// fetched from the lists' journals, all of them, and matched by KeyPairing as a comparison
// of the sorted entries matches them, so that the differences are the same whichever way
// they are found. What is found is kept (DifferenceLog) to be told once every fetch is done.
//
// A key whose entries are not all in runs is held whole in memory, up to kMostHeld entries
// a side; one with more, or fetches past a bound, are more than this way is for: Pair and
// PairKeys then give false, and the entries are to be sorted instead.
class PlacePairing {
 public:
  static constexpr std::size_t kMostHeld = 2048;

  PlacePairing(const EntryJournal& old_entries, const EntryJournal& new_entries,
               const SameRuns& same, Sameness sameness);
  ~PlacePairing();
  PlacePairing(const PlacePairing&) = delete;
  PlacePairing& operator=(const PlacePairing&) = delete;

  // Every key of both lists, in up to `ranges` ranges of keys that follow the same bounds in
  // both, each on a thread of its own; what is found kept in `memory`.
  bool Pair(KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places, std::uint64_t most_fetches,
            std::size_t ranges, std::size_t memory);
  // Only the keys of `keys` (in order, each once), where every entry of every other key is
  // in a run: of those, as many entries are the same as the runs hold.
  bool PairKeys(KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places,
                const std::vector<EntryKey::Prefix>& keys, std::uint64_t most_fetches,
                std::size_t memory);
  // After Pair or PairKeys gave true: tells every difference, in the order of the key, and
  // gives the counts.
  DiffCounts Tell(ListDifferences& differences);

  // For a comparison of the entries sorted instead: every key of both lists walked, in up
  // to `ranges` ranges of keys side by side, and the places of each key whose entries are
  // not all in runs (or that holds more than kMostHeld a side) added to that range's
  // PlaceSet of its side, each taking `memory`: only those entries are to be sorted and
  // compared. Gives how many entries of either list the other keys hold, all the same.
  std::uint64_t Unsettled(KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places,
                          std::size_t ranges, std::size_t memory,
                          std::vector<std::unique_ptr<PlaceSet>>& old_unsettled,
                          std::vector<std::unique_ptr<PlaceSet>>& new_unsettled);

 private:
  struct Group;
  class KeyedSide;
  // Matches the entries of one key into `range`; false when it holds too many to be held.
  bool PairGroup(const Group& group, PairedRange& range) const;
  bool OverBudget() const noexcept {
    return fetches_.load(std::memory_order_relaxed) > most_fetches_;
  }

  const EntryJournal& old_entries_;
  const EntryJournal& new_entries_;
  const SameRuns& same_;
  Sameness sameness_;
  std::vector<std::unique_ptr<PairedRange>> paired_;
  // Entries fetched by every range, and the bound past which the pairing gives up.
  mutable std::atomic<std::uint64_t> fetches_{0};
  std::uint64_t most_fetches_ = 0;
  std::atomic<bool> given_up_{false};
};

}  // namespace vorn
