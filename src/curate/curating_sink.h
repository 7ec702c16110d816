#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curate/entry_journal.h"
#include "curate/entry_key.h"
#include "curate/external_sort.h"
#include "curate/key_set.h"
#include "curate/keyed_place_sort.h"
#include "curate/place_set.h"
#include "curate/sameness.h"
#include "listfile/entry_stream.h"

namespace vorn {

// Which of the entries of one key --unique keeps: the first, the last, or the one last
// edited the latest or the earliest (of those edited at the same moment, the first).
enum class Keep : std::uint8_t { kFirst, kLast, kNewest, kOldest };
// "first", "last", "newest", "oldest".
std::string_view KeepName(Keep keep) noexcept;

// What a curator asks of the entries of a conversion: doubles dropped (of the entries of
// the same key one kept, as `keep` says), the entries sorted by a key.
struct Curation {
  std::optional<EntryKey> unique;
  Keep keep = Keep::kFirst;
  std::optional<EntryKey> sort;
  bool show_doubles = false;  // each double told of, not only their count
  // --doubles: the file the dropped entries are written to, as JSON Lines.
  std::optional<std::string> doubles_file;
  // Kept by edit, how many entries the search for doubles by keyed places serves, at most
  // 2^30 (CuratingSink::KeyedOf); past them the entries themselves are sorted. Less for tests.
  std::uint64_t most_ranked_places = std::uint64_t{1} << 30;

  bool active() const { return unique.has_value() || sort.has_value(); }
};

// A sink in front of a format's sink that gathers every entry, in bounded memory, and at
// the end hands the format's sink the entries the curation keeps, in its order: sorted by
// the sort's key, or else in the order they came. Each kept entry is handed over byte for
// byte as it came, with the input and the number it had there, for the sink's warnings.
//
// An entry without a key (EntryKey::Keyless) is a double of none, and always kept.
//
// Doubles of a key that fits a prefix are found without sorting the entries: each goes to
// a journal in the order it came (a list read by name is its own journal: read again where
// it is), to be read back for the entries kept. While the keys seen fit in memory (a
// KeySet), each entry's key is looked up among them as it comes, and the places of the
// entries kept are known with no sort. Past that, or with each double told of (in the
// order of the key), only the keys' prefixes and places are sorted, the keys held so far
// among them, and the places of the doubles found passed over as the journal is read back.
// Kept by when they were edited (--keep=newest or oldest), the key held keeps the moment of
// the one picked so far, and past the keys held each keyed place carries the rank of its
// entry's edit (KeyedOf), so that the one kept comes first of its key, as the first does.
// Doubles of a wider key are found by sorting the entries themselves by it.
//
// A sort alone keeps the entries in a journal of their own while they come in its order
// (a list sorted before, sorted again): they are then read back as they came, with no
// sort. The first that comes out of order has those before it read back into the sort.
class CuratingSink final : public EntrySink {
 public:
  using Teller = std::function<void(const std::string& line)>;

  // `doubles`, when given, is where each double dropped is written (Curation::doubles_file):
  // a JSON Lines object of the entry as -t jsonl writes it, with where it came from (source,
  // source_entry) and the entry it doubles, with what differs between the two (double_of).
  CuratingSink(std::unique_ptr<EntrySink> format, OutputFile& out, Curation curation, Teller tell,
               OutputFile* doubles = nullptr);

  void InputIsRereadable(const InputFile* file) override;
  void Write(const ListRecord& entry) override;
  void Finish() override;

 private:
  // Where an entry came from: its input and its number there.
  struct Origin {
    std::uint32_t input;
    std::uint64_t number;
  };

  // Threads the search for doubles in the journal's keyed places is parted among.
  static constexpr std::size_t kSearchThreads = 4;

  // An entry of a key that fits a prefix, at `added_`: looked up among the keys held, or
  // its keyed place sorted; false when, kept by edit, its place is past those that carry a
  // rank (MostRanked): the entries are then sorted from here on (SortEntriesFromHere), this
  // one too.
  bool LookUp(const EntryKey::Prefix& prefix, const ListRecord& entry);
  // From now on the entries are sorted by the key of doubles, those of the journal first.
  void SortEntriesFromHere();
  // The order of the sort of entries that finds doubles: by their key, then for --keep=
  // newest or oldest by when they were edited, then their places.
  EntryOrder UniqueOrder() const;
  bool KeptByEdit() const noexcept {
    return curation_.keep == Keep::kNewest || curation_.keep == Keep::kOldest;
  }
  // From now on the keys' prefixes are sorted: those held go first, each with its place.
  void SortKeysFromHere();
  // Whether a sort's entry comes in its order, after the one before; if so, it is the last.
  bool InOrder(const ListRecord& entry);
  // From now on the entries are sorted: those before, read back from their journal, first.
  void SortFromHere();
  // Each entry of `journal` from its start, with its input, number and place.
  template <typename Each>
  void ReadBack(EntryJournal& journal, const Each& each) const;
  // The doubles found from the journal, and the kept entries handed on in their order.
  void FinishFromJournal();
  // The places of the doubles of a range of keyed places added to `dropped`: how many.
  std::uint64_t DropDoubles(KeyedPlaceRange& range, PlaceSet& dropped) const;
  // The doubles found by sorting the entries, and the kept handed on in their order.
  void FinishFromSortedEntries();
  // Hands the format's sink every entry of `sorter`, in its order.
  void Emit(ExternalSorter& sorter);
  Origin OriginOf(std::uint64_t place) const;
  // The same for places read in their order: `run` is where the last one's numbering was
  // found, from 0.
  Origin OriginFrom(std::uint64_t place, std::size_t& run) const {
    while (run + 1 < numbering_.size() && numbering_[run + 1].first_place <= place) ++run;
    const Numbering& from = numbering_[run];
    return {from.input, from.first_number + (place - from.first_place)};
  }
  // The format's sink is told that its next entry is of `origin`.
  void NextIs(Origin origin) {
    format_->NextIsEntryOf(inputs_[origin.input], origin.number, standard_[origin.input]);
  }
  // The place an entry is gathered at, and back: with --keep-last the places count down, so
  // that of the entries of one key the last comes first, to be kept and named as kept by
  // the doubles told; the same way back.
  std::uint64_t Ordered(std::uint64_t place) const noexcept {
    return curation_.unique && curation_.keep == Keep::kLast ? kLastPlace - place : place;
  }
  static constexpr std::uint64_t kLastPlace = (std::uint64_t{1} << 62) - 1;
  // The place a keyed place is sorted by, and back: Ordered, but kept by edit the rank of
  // the moment the entry was last edited (the one kept the least) above the place, so that
  // of the keyed places of one key the one kept comes first, as the first does. The place
  // takes the low kRankShift bits: past them (MostRanked) the entries are sorted.
  std::uint64_t KeyedOf(std::uint64_t place, Timestamp edited) const noexcept {
    if (!KeptByEdit()) return Ordered(place);
    const std::uint64_t moment = static_cast<std::uint32_t>(edited) ^ 0x80000000U;
    const std::uint64_t rank = curation_.keep == Keep::kOldest ? moment : 0xFFFFFFFFU - moment;
    return rank << kRankShift | place;
  }
  std::uint64_t PlaceOfKeyed(std::uint64_t keyed) const noexcept {
    return KeptByEdit() ? keyed & (kMostRankedPlaces - 1) : Ordered(keyed);
  }
  static constexpr unsigned kRankShift = 30;
  static constexpr std::uint64_t kMostRankedPlaces = std::uint64_t{1} << kRankShift;
  std::uint64_t MostRanked() const noexcept {
    return std::min(curation_.most_ranked_places, kMostRankedPlaces);
  }
  // Whether each double is told of, to the user or to the doubles' file: found then in the
  // order of the key.
  bool Telling() const noexcept { return curation_.show_doubles || doubles_ != nullptr; }
  void TellDouble(const ListRecord& dropped, Origin dropped_from, const ListRecord& kept,
                  Origin kept_from) const;
  void WriteDouble(const ListRecord& dropped, Origin dropped_from, Origin kept_from,
                   const ChangedColumns& changed) const;
  void TellCount();

  std::unique_ptr<EntrySink> format_;
  Curation curation_;
  Teller tell_;
  OutputFile* doubles_;
  // The inputs' names, in the order they came: a deque, so that each stays where it is;
  // which of them are standard input.
  std::deque<std::string> inputs_;
  std::vector<bool> standard_;
  // Where the numbering of the entries starts: at each input's first entry, and again after
  // entries a stage left out (the numbers in their input go on past them), so that an
  // entry's place gives its number in its input. One a run of entries left out.
  struct Numbering {
    std::uint64_t first_place;
    std::uint32_t input;
    std::uint64_t first_number;
  };
  std::vector<Numbering> numbering_;
  std::uint64_t turn_ = 0;         // the input of the last entry added (EntrySink::input_turn)
  std::uint64_t last_number_ = 0;  // and its number
  std::uint64_t added_ = 0;
  // Doubles of a key that fits a prefix: the entries as they came; the keys held, with the
  // places kept while they served (the places before `held_until_`); the keyed places of
  // the entries after.
  std::unique_ptr<EntryJournal> journal_;
  std::unique_ptr<KeySet> keys_;
  std::unique_ptr<PlaceSet> kept_;
  // Kept by when they were edited, each key held stands for its pick, by the number of it
  // here: the place of the one kept so far and the moment it was edited.
  struct Pick {
    std::uint64_t place;
    Timestamp edited;
  };
  std::vector<Pick> picks_;
  std::uint64_t held_until_ = 0;
  std::unique_ptr<KeyedPlaceSorter> keyed_places_;
  // Otherwise: the entries by the key of doubles, or of the sort; for a sort alone, until
  // one comes out of order, the entries that came, and the last of them with its prefix.
  std::unique_ptr<ExternalSorter> gathered_;
  std::unique_ptr<EntryJournal> in_order_;
  ListRecord last_;
  EntryKey::Prefix last_prefix_;
  std::uint64_t dropped_ = 0;
  std::uint64_t keyless_ = 0;  // entries without a key, doubles of none
};

}  // namespace vorn
