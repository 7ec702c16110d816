#include "curate/curating_sink.h"

#include <algorithm>
#include <utility>

#include "text/message_text.h"

namespace vorn {

CuratingSink::CuratingSink(std::unique_ptr<EntrySink> format, OutputFile& out, Curation curation,
                           Teller tell)
    : EntrySink(out),
      format_(std::move(format)),
      curation_(std::move(curation)),
      tell_(std::move(tell)) {
  const std::size_t memory = ExternalSorter::DefaultMemory();
  if (curation_.unique && curation_.unique->FitsPrefix()) {
    journal_ = std::make_unique<EntryJournal>();
    // Doubles told of are told in the order of the key: the keyed places sorted from the
    // start.
    if (curation_.show_doubles) {
      keyed_places_ = std::make_unique<KeyedPlaceSorter>(memory);
    } else {
      keys_ = std::make_unique<KeySet>(memory / 4);
      kept_ = std::make_unique<PlaceSet>(memory / 8);
    }
  } else if (curation_.unique) {
    gathered_ = std::make_unique<ExternalSorter>(*curation_.unique);
  } else {
    in_order_ = std::make_unique<EntryJournal>();
  }
}

void CuratingSink::InputIsRereadable(const InputFile* file) {
  if (journal_) journal_->NextAreOf(file);
  if (in_order_) in_order_->NextAreOf(file);
}

void CuratingSink::Write(const ListRecord& entry) {
  // The count starts again at each input, and goes on past what a stage left out.
  const std::uint64_t number = Counted();
  if (turn_ != input_turn() || inputs_.empty()) {
    turn_ = input_turn();
    inputs_.push_back(input_name());
    standard_.push_back(input_is_standard());
    numbering_.push_back({added_, static_cast<std::uint32_t>(inputs_.size() - 1), number});
  } else if (number != last_number_ + 1) {
    numbering_.push_back({added_, numbering_.back().input, number});
  }
  last_number_ = number;
  if (journal_) {
    // An entry without a key is the double of none: it is not looked for.
    const EntryKey::Prefix prefix = curation_.unique->PrefixOf(entry);
    if (prefix.keyless) {
      ++keyless_;
      if (keys_) kept_->Add(added_);
    } else {
      LookUp(prefix);
    }
    journal_->Add(entry);
  } else if (in_order_ && InOrder(entry)) {
    in_order_->Add(entry);
  } else {
    if (in_order_) SortFromHere();
    if (curation_.unique && curation_.unique->Keyless(entry)) ++keyless_;
    gathered_->Add(entry, static_cast<std::uint32_t>(inputs_.size() - 1), number, Ordered(added_));
  }
  ++added_;
}

bool CuratingSink::InOrder(const ListRecord& entry) {
  const EntryKey& key = *curation_.sort;
  const EntryKey::Prefix prefix = key.PrefixOf(entry);
  // Of one key, in the order they came: as the sort leaves them.
  if (added_ > 0 &&
      (prefix < last_prefix_ || (prefix == last_prefix_ && !(prefix.whole && last_prefix_.whole) &&
                                 key.Compare(entry, last_) < 0))) {
    return false;
  }
  last_ = entry;
  last_prefix_ = prefix;
  return true;
}

void CuratingSink::SortFromHere() {
  gathered_ = std::make_unique<ExternalSorter>(*curation_.sort);
  in_order_->Seal();
  ReadBack(*in_order_, [&](const ListRecord& entry, std::size_t input, std::uint64_t number,
                           std::uint64_t place) {
    gathered_->Add(entry, static_cast<std::uint32_t>(input), number, place);
  });
  in_order_.reset();
}

template <typename Each>
void CuratingSink::ReadBack(EntryJournal& journal, const Each& each) const {
  std::size_t run = 0;
  std::uint64_t place = 0;
  while (const ListRecord* const entry = journal.Next()) {
    const Origin origin = OriginFrom(place, run);
    each(*entry, origin.input, origin.number, place);
    ++place;
  }
}

void CuratingSink::Finish() {
  if (journal_) {
    FinishFromJournal();
  } else if (curation_.unique) {
    FinishFromSortedEntries();
  } else if (in_order_) {
    // Every entry came in the order of the sort: read back as they came.
    in_order_->Seal();
    ReadBack(*in_order_,
             [&](const ListRecord& entry, std::size_t input, std::uint64_t number, std::uint64_t) {
               NextIs({static_cast<std::uint32_t>(input), number});
               format_->Write(entry);
             });
  } else {
    Emit(*gathered_);
  }
  format_->Finish();
}

void CuratingSink::FinishFromSortedEntries() {
  // The entries in the order of the key of doubles, each group of one key reduced to the
  // one it keeps, then in the order asked for: the sort's, or the order they came in. The
  // second sort gathers while the first merges: they share the memory.
  ExternalSorter kept(curation_.sort.value_or(EntryKey::None()),
                      ExternalSorter::DefaultMemory() / 4);
  const EntryKey& key = *curation_.unique;
  std::optional<SortedEntry> keeping;
  EntryKey::Prefix keeping_prefix;
  const auto tell = [&](const SortedEntry& dropped, const SortedEntry& kept_one) {
    TellDouble(dropped.entry, {dropped.input, dropped.number}, {kept_one.input, kept_one.number});
  };
  // Of each key the entry kept comes first in the order of the places (see Ordered).
  while (const SortedEntry* next = gathered_->Next()) {
    const EntryKey::Prefix& prefix = gathered_->prefix();
    if (keeping && !prefix.keyless && prefix == keeping_prefix &&
        ((prefix.whole && keeping_prefix.whole) || key.Compare(keeping->entry, next->entry) == 0)) {
      ++dropped_;
      tell(*next, *keeping);
      continue;
    }
    if (keeping) {
      kept.Add(keeping->entry, keeping->input, keeping->number, Ordered(keeping->place));
    }
    keeping = *next;
    keeping_prefix = prefix;
  }
  if (keeping) kept.Add(keeping->entry, keeping->input, keeping->number, Ordered(keeping->place));
  gathered_.reset();
  Emit(kept);
  TellCount();
}

void CuratingSink::Emit(ExternalSorter& sorter) {
  while (const SortedEntry* sorted = sorter.Next()) {
    NextIs({sorted->input, sorted->number});
    format_->Write(sorted->entry);
  }
}

CuratingSink::Origin CuratingSink::OriginOf(std::uint64_t place) const {
  const auto after = std::upper_bound(
      numbering_.begin(), numbering_.end(), place,
      [](std::uint64_t at, const Numbering& from) { return at < from.first_place; });
  std::size_t run = static_cast<std::size_t>(after - numbering_.begin()) - 1;
  return OriginFrom(place, run);
}

void CuratingSink::TellDouble(const ListRecord& dropped, Origin dropped_from,
                              Origin kept_from) const {
  if (!curation_.show_doubles) return;
  // Names as every message shows them: on one line, whatever they hold.
  tell_(OneLine(inputs_[dropped_from.input])
            .append(": entry ")
            .append(std::to_string(dropped_from.number))
            .append(", a double of ")
            .append(OneLine(inputs_[kept_from.input]))
            .append("'s entry ")
            .append(std::to_string(kept_from.number))
            .append(" (")
            .append(curation_.unique->name())
            .append(" ")
            .append(curation_.unique->Shown(dropped))
            .append("), dropped"));
}

void CuratingSink::TellCount() {
  std::string line = std::to_string(dropped_)
                         .append(dropped_ == 1 ? " double" : " doubles")
                         .append(" by ")
                         .append(curation_.unique->name())
                         .append(" dropped, the ")
                         .append(curation_.keep_last ? "last" : "first")
                         .append(" of each kept");
  if (keyless_ > 0) {
    line.append("; ")
        .append(std::to_string(keyless_))
        .append(keyless_ == 1 ? " entry has no " : " entries have no ")
        .append(curation_.unique->name())
        .append(keyless_ == 1 ? " and is kept" : " and are kept");
  }
  tell_(line);
}

}  // namespace vorn
