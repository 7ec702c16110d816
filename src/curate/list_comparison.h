#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "curate/entry_journal.h"
#include "curate/entry_key.h"
#include "curate/entry_order.h"
#include "curate/external_sort.h"
#include "curate/held_list.h"
#include "curate/keyed_place_sort.h"
#include "curate/list_diff.h"
#include "curate/place_set.h"
#include "curate/same_runs.h"
#include "curate/sameness.h"
#include "platform/buffer_sizes.h"
#include "platform/input_file.h"

namespace vorn {

// Two lists compared by a key, in bounded memory: the entries of each added in the order
// read; then their differences told in the order of the key, the entries of each key
// matched by KeyPairing, as CompareLists tells them: the same report whichever way the
// differences are found.
//
// Where the old list is a list named on the command line whose entries fit in memory, it
// is held there (HeldList), and each new entry the same as one of it is paired as it
// comes; only what is left of either list is sorted.
//
// Where the key fits a prefix and the lists begin alike (SameRuns::LookAlike), the entries
// are not sorted: each list goes to a journal (a list read by name is its own, read again
// where it is), only its keyed places are sorted, and the new list is looked at beside the
// old one for the runs of entries they share byte for byte (SameRuns). Editions of one list
// leave few entries in no run: only the keys of those are looked up among the sorted
// places, their entries fetched by place and matched; every other entry of a run is the
// same. Where more are in no run, all the places of both are walked (PlacePairing), and
// only the keys whose entries are not all in runs fetched. Where that would fetch more than
// a quarter of the entries, a key holds more entries than PlacePairing holds, or a key's
// prefix is not whole, the entries read back from the journals are sorted instead, as
// those of lists that do not begin alike and of wider keys. What reads the lists again
// tells nothing before every read is done and both lists are known unchanged (57).
class ListComparison {
 public:
  // `old_list`, `new_list`: the lists' files, where their entries are their bytes
  // (FormatDescription::entries_are_bytes), to be read there again; else nullptr.
  ListComparison(EntryKey key, Sameness sameness, const InputFile* old_list,
                 const InputFile* new_list);
  ~ListComparison();
  ListComparison(const ListComparison&) = delete;
  ListComparison& operator=(const ListComparison&) = delete;

  static constexpr std::size_t kOld = 0;
  static constexpr std::size_t kNew = 1;
  // Whether the two lists may be added to at once, each on a thread of its own: both are
  // lists read again from their files, compared by their places. Else all of the old
  // list's entries come first.
  bool SidesAtOnce() const noexcept { return by_places_ && buffer_sizes::kThreads; }
  // An entry of one list, each list's in the order read.
  void Add(std::size_t side, const ListRecord& entry);
  // After the old list's last entry (else done by Compare).
  void EndOld();

  // After the last Add, once.
  DiffCounts Compare(ListDifferences& differences);

 private:
  static constexpr std::size_t kPairingThreads = 8;
  // The sort's bound on memory (ExternalSorter::DefaultMemory), shared by all parts.
  static std::size_t Memory();
  // What is left of it beside `held` (a quarter at least: a bound set small for tests may
  // be less than what some parts take whatever it is).
  static std::size_t MemoryBeside(std::size_t held);

  // The prefixes of the keys of every entry in no run, each once, in order: when SameRuns
  // tells of every one.
  std::vector<EntryKey::Prefix> KeysOfUnmatched() const;
  // The places of the entries of keys not all in runs, each side's in sets, and how many
  // of either side the other keys hold: the entries to sort, where a walk found them.
  struct Unsettled {
    std::array<std::vector<std::unique_ptr<PlaceSet>>, 2> places;
    std::uint64_t same = 0;
    bool walked = false;
  };
  // Nothing when it would fetch too many entries: then nothing has been told, and what is
  // to be sorted may be in `unsettled`.
  std::optional<DiffCounts> CompareByPlaces(ListDifferences& differences, Unsettled& unsettled);
  std::size_t PairingThreads() const noexcept;
  // The old list stops being held (it holds more entries than its file's length said):
  // what was held is sorted, and so is the rest.
  void StopHolding();
  // The new entries waiting to be paired with the held ones, paired.
  void PairPending();
  // The entries of a side read again from its journal and sorted: all of them, or only
  // those at the places of `only`.
  void SortAgain(std::size_t side, std::vector<std::unique_ptr<PlaceSet>>* only);

  EntryOrder order_;
  bool by_places_;
  bool old_ended_ = false;
  // What each list's reading keeps count of: a cache line each, for the lists may be read
  // at once.
  struct alignas(64) Counted {
    std::uint64_t added = 0;
    bool all_whole = true;  // no prefix of a key that was not whole
  };
  std::array<Counted, 2> counted_{};
  // By places: each list's entries and keyed places, the runs they share.
  std::array<std::unique_ptr<EntryJournal>, 2> journals_;
  std::array<std::unique_ptr<KeyedPlaceSorter>, 2> keyed_;
  std::unique_ptr<SameRuns> same_;
  // Held: the old list, and the new entries that wait to be paired with it.
  std::unique_ptr<HeldList> held_;
  std::vector<ListRecord> pending_;
  // Otherwise, and what is left of both when held: each list's entries sorted by the key.
  std::array<std::unique_ptr<ExternalSorter>, 2> sorted_;
};

}  // namespace vorn
