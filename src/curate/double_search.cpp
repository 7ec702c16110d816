// The search for doubles of a key that fits a prefix (see CuratingSink): the keys held as
// the entries come, then their keyed places sorted and searched in ranges, and the journal
// read back with the doubles passed over.
#include <algorithm>
#include <utility>

#include "curate/carried_failure.h"
#include "curate/curating_sink.h"
#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

bool CuratingSink::LookUp(const EntryKey::Prefix& prefix, const ListRecord& entry) {
  const bool by_edit = KeptByEdit();
  if (keys_ && prefix.whole) {
    if (KeySet::Slot* const held = keys_->Find(prefix)) {
      // A double: of the first kept, it is dropped; of the last, the one held is, and the
      // last so far is this one; by edit, whichever of the two was edited the later (or
      // earlier), the one held of the same moment.
      ++dropped_;
      if (curation_.keep == Keep::kLast) held->place = added_;
      if (by_edit) {
        Pick& pick = picks_[held->place];
        const Timestamp edited = entry.Stamp(kLastDateEdited);
        if (curation_.keep == Keep::kNewest ? edited > pick.edited : edited < pick.edited)
          pick = {added_, edited};
      }
      return true;
    }
    if (keys_->Insert(prefix, by_edit ? picks_.size() : added_)) {
      if (by_edit) {
        picks_.push_back({added_, entry.Stamp(kLastDateEdited)});
      } else if (curation_.keep == Keep::kFirst) {
        kept_->Add(added_);
      }
      return true;
    }
  }
  // Past the places that carry a rank, the entries themselves are sorted.
  if (by_edit && added_ >= MostRanked()) {
    SortEntriesFromHere();
    return false;
  }
  if (keys_) SortKeysFromHere();
  keyed_places_->Add(prefix, KeyedOf(added_, entry.Stamp(kLastDateEdited)));
  return true;
}

void CuratingSink::SortKeysFromHere() {
  held_until_ = added_;
  keyed_places_ = std::make_unique<KeyedPlaceSorter>(ExternalSorter::DefaultMemory());
  // The last of a key held so far is kept unless one comes after it; the first of one
  // always is. Either stays so among the keyed places, whose order puts it first.
  // Kept by edit, the one picked so far is, unless one edited later (or earlier) comes.
  keys_->ForEach([&](const EntryKey::Prefix& prefix, std::uint64_t place) {
    Timestamp edited = 0;
    if (KeptByEdit()) {
      edited = picks_[place].edited;
      place = picks_[place].place;
    }
    keyed_places_->Add(prefix, KeyedOf(place, edited));
    if (curation_.keep != Keep::kFirst) kept_->Add(place);
  });
  keys_.reset();
  picks_ = {};
}

std::uint64_t CuratingSink::DropDoubles(KeyedPlaceRange& range, PlaceSet& dropped) const {
  const EntryKey& key = *curation_.unique;
  std::uint64_t count = 0;
  ListRecord fetched;
  // `keyed` is of the key of `kept_keyed`, which came before it in the order of the keyed
  // places: the entry kept, the first of its key, with --keep=last the last, by edit the
  // newest or oldest.
  // The entry kept that doubles were last told of, fetched once for all of its key.
  ListRecord kept_entry;
  std::optional<std::uint64_t> kept_fetched;
  const auto double_of = [&](std::uint64_t keyed, std::uint64_t kept_keyed) {
    ++count;
    const std::uint64_t place = PlaceOfKeyed(keyed);
    const std::uint64_t kept = PlaceOfKeyed(kept_keyed);
    dropped.Add(place);
    if (Telling()) {
      journal_->Fetch(place, fetched);
      if (kept_fetched != kept) {
        journal_->Fetch(kept, kept_entry);
        kept_fetched = kept;
      }
      TellDouble(fetched, OriginOf(place), kept_entry, OriginOf(kept));
    }
  };
  // The keyed places of one prefix, in the order of their places: those of whole prefixes
  // are all of one key; of the others, the entries tell, each key met kept with its entry.
  EntryKey::Prefix group;
  bool in_group = false;
  bool any_whole = false;
  std::uint64_t whole_kept = 0;
  struct KeptOfKey {
    ListRecord entry;
    std::uint64_t place;
  };
  std::vector<KeptOfKey> others;
  while (const KeyedPlace* next = range.Next()) {
    if (!in_group || !(next->prefix == group)) {
      group = next->prefix;
      in_group = true;
      any_whole = false;
      others.clear();
    }
    if (next->prefix.whole) {
      if (any_whole) {
        double_of(next->place, whole_kept);
      } else {
        any_whole = true;
        whole_kept = next->place;
      }
      continue;
    }
    ListRecord entry;
    journal_->Fetch(PlaceOfKeyed(next->place), entry);
    const auto same = std::find_if(others.begin(), others.end(), [&](const KeptOfKey& kept) {
      return key.Compare(kept.entry, entry) == 0;
    });
    if (same != others.end()) {
      double_of(next->place, same->place);
    } else {
      others.push_back({entry, next->place});
    }
  }
  return count;
}

void CuratingSink::FinishFromJournal() {
  journal_->Seal();
  const std::size_t memory = ExternalSorter::DefaultMemory();
  if (keys_) {
    // Every key was held: the last of each is known now.
    held_until_ = added_;
    if (curation_.keep == Keep::kLast) {
      keys_->ForEach([&](const EntryKey::Prefix&, std::uint64_t place) { kept_->Add(place); });
    } else if (KeptByEdit()) {
      for (const Pick& pick : picks_) kept_->Add(pick.place);
      picks_ = {};
    }
    keys_.reset();
  }
  std::vector<std::unique_ptr<PlaceSet>> dropped;
  if (keyed_places_) {
    // The doubles are looked for in ranges of keys, each on a thread of its own, unless each
    // is told of: then in one, for the messages to come in the order of the key.
    std::vector<KeyedPlaceRange> ranges =
        keyed_places_->Ranges(Telling() || !buffer_sizes::kThreads ? 1 : kSearchThreads);
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      dropped.push_back(std::make_unique<PlaceSet>(memory / 4 / ranges.size()));
    }
    std::vector<std::uint64_t> counts(ranges.size());
    SideBySide(ranges.size(),
               [&](std::size_t r) { counts[r] = DropDoubles(ranges[r], *dropped[r]); });
    for (const std::uint64_t count : counts) dropped_ += count;
  }
  // The keyed places' file, whose pages the host gives back one by one, is closed on a
  // thread of its own while the entries are read back.
  const DoneBehind released([releasing = keyed_places_.release()] { delete releasing; });

  // The journal read back in the order the entries came, the doubles passed over.
  std::unique_ptr<ExternalSorter> sorted;
  if (curation_.sort) sorted = std::make_unique<ExternalSorter>(*curation_.sort, memory / 2);
  // The smallest place each set of doubles has left (none: past the last entry), and the
  // smallest of them: the next entry passed over. A place is in one set at most.
  const std::uint64_t none = added_;
  std::vector<std::uint64_t> heads(dropped.size());
  const auto take = [&](std::size_t d) {
    if (!dropped[d]->Take(heads[d])) heads[d] = none;
  };
  for (std::size_t d = 0; d < dropped.size(); ++d) take(d);
  std::uint64_t next_dropped = heads.empty() ? none : *std::min_element(heads.begin(), heads.end());
  // Of the places the keys held served, only those kept are read: the others are passed
  // over unread (the copies of a list after its first).
  std::uint64_t next_kept = none;
  const auto take_kept = [&] {
    if (!kept_ || !kept_->Take(next_kept)) next_kept = none;
  };
  take_kept();
  std::size_t run = 0;
  for (std::uint64_t place = 0;; ++place) {
    if (place < held_until_ && place != next_kept) {
      place = std::min(next_kept, held_until_);
      journal_->SkipTo(place);
    }
    const ListRecord* const entry = journal_->Next();
    if (entry == nullptr) break;
    if (place == next_kept) take_kept();
    if (place == next_dropped) {
      for (std::size_t d = 0; d < dropped.size(); ++d) {
        if (heads[d] == place) take(d);
      }
      next_dropped = *std::min_element(heads.begin(), heads.end());
      continue;
    }
    const Origin origin = OriginFrom(place, run);
    if (sorted) {
      sorted->Add(*entry, origin.input, origin.number, place);
    } else {
      NextIs(origin);
      format_->Write(*entry);
    }
  }
  if (sorted) Emit(*sorted);
  TellCount();
}

}  // namespace vorn
