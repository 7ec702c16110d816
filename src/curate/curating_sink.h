#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curate/entry_journal.h"
#include "curate/entry_key.h"
#include "curate/external_sort.h"
#include "curate/key_set.h"
#include "curate/keyed_place_sort.h"
#include "curate/place_set.h"
#include "listfile/entry_stream.h"

namespace vorn {

// What a curator asks of the entries of a conversion: doubles dropped (of the entries of
// the same key the first kept, or the last), the entries sorted by a key.
struct Curation {
  std::optional<EntryKey> unique;
  bool keep_last = false;
  std::optional<EntryKey> sort;
  bool show_doubles = false;  // each double told of, not only their count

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
// Doubles of a wider key are found by sorting the entries themselves by it.
//
// A sort alone keeps the entries in a journal of their own while they come in its order
// (a list sorted before, sorted again): they are then read back as they came, with no
// sort. The first that comes out of order has those before it read back into the sort.
class CuratingSink final : public EntrySink {
 public:
  using Teller = std::function<void(const std::string& line)>;

  CuratingSink(std::unique_ptr<EntrySink> format, OutputFile& out, Curation curation, Teller tell);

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
  // its keyed place sorted.
  void LookUp(const EntryKey::Prefix& prefix);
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
    return curation_.unique && curation_.keep_last ? kLastPlace - place : place;
  }
  static constexpr std::uint64_t kLastPlace = (std::uint64_t{1} << 62) - 1;
  void TellDouble(const ListRecord& dropped, Origin dropped_from, Origin kept_from) const;
  void TellCount();

  std::unique_ptr<EntrySink> format_;
  Curation curation_;
  Teller tell_;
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
