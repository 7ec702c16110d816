#include "curate/curating_sink.h"

#include <algorithm>
#include <utility>

#include "text/json_object_writer.h"
#include "text/json_string.h"
#include "text/message_text.h"

namespace vorn {

std::string_view KeepName(Keep keep) noexcept {
  switch (keep) {
    case Keep::kFirst:
      return "first";
    case Keep::kLast:
      return "last";
    case Keep::kNewest:
      return "newest";
    case Keep::kOldest:
      return "oldest";
  }
  return "first";
}

CuratingSink::CuratingSink(std::unique_ptr<EntrySink> format, OutputFile& out, Curation curation,
                           Teller tell, OutputFile* doubles)
    : EntrySink(out),
      format_(std::move(format)),
      curation_(std::move(curation)),
      tell_(std::move(tell)),
      doubles_(doubles) {
  const std::size_t memory = ExternalSorter::DefaultMemory();
  if (curation_.unique && curation_.unique->FitsPrefix()) {
    journal_ = std::make_unique<EntryJournal>();
    // Doubles told of are told in the order of the key: the keyed places sorted from the
    // start.
    if (Telling()) {
      keyed_places_ = std::make_unique<KeyedPlaceSorter>(memory);
    } else {
      keys_ = std::make_unique<KeySet>(memory / 4);
      kept_ = std::make_unique<PlaceSet>(memory / 8);
    }
  } else if (curation_.unique) {
    gathered_ = std::make_unique<ExternalSorter>(UniqueOrder());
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
    bool journaled = true;
    if (prefix.keyless) {
      ++keyless_;
      if (keys_) kept_->Add(added_);
    } else {
      journaled = LookUp(prefix, entry);
    }
    if (journaled) {
      journal_->Add(entry);
      ++added_;
      return;
    }
  }
  if (in_order_ && InOrder(entry)) {
    in_order_->Add(entry);
  } else {
    if (in_order_) SortFromHere();
    if (curation_.unique && curation_.unique->Keyless(entry)) ++keyless_;
    gathered_->Add(entry, static_cast<std::uint32_t>(inputs_.size() - 1), number, Ordered(added_));
  }
  ++added_;
}

EntryOrder CuratingSink::UniqueOrder() const {
  if (!KeptByEdit()) return EntryOrder(*curation_.unique);
  return {*curation_.unique,
          curation_.keep == Keep::kNewest ? ByEdit::kNewestFirst : ByEdit::kOldestFirst};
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

void CuratingSink::SortEntriesFromHere() {
  gathered_ = std::make_unique<ExternalSorter>(UniqueOrder());
  journal_->Seal();
  ReadBack(*journal_, [&](const ListRecord& entry, std::size_t input, std::uint64_t number,
                          std::uint64_t place) {
    gathered_->Add(entry, static_cast<std::uint32_t>(input), number, Ordered(place));
  });
  journal_.reset();
  keys_.reset();
  kept_.reset();
  keyed_places_.reset();
  picks_ = {};
  held_until_ = 0;
  // The sort finds every double again.
  dropped_ = 0;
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
    TellDouble(dropped.entry, {dropped.input, dropped.number}, kept_one.entry,
               {kept_one.input, kept_one.number});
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
                              const ListRecord& kept, Origin kept_from) const {
  if (!Telling()) return;
  const ChangedColumns changed = ChangedBetween(kept, dropped, Sameness::kBytes);
  if (doubles_ != nullptr) WriteDouble(dropped, dropped_from, kept_from, changed);
  if (!curation_.show_doubles) return;
  // Names as every message shows them: on one line, whatever they hold.
  std::string line = OneLine(inputs_[dropped_from.input])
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
                         .append("), dropped: ");
  if (changed.none()) {
    line.append("the same byte for byte");
  } else {
    line.append("differs in ");
    const char* between = "";
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      if (!changed[i]) continue;
      line.append(between).append(kColumnNames[i]);
      between = ", ";
    }
    // What a reader of the texts would not see.
    if (ChangedBetween(kept, dropped, Sameness::kTexts).none()) {
      line.append(" (length bytes or areas past the texts alone)");
    }
  }
  tell_(line);
}

void CuratingSink::WriteDouble(const ListRecord& dropped, Origin dropped_from, Origin kept_from,
                               const ChangedColumns& changed) const {
  // The entry's object as JSON Lines writes it, its closing brace taken back for the members
  // that tell of it.
  char* const start = doubles_->Reserve(kLongestJsonObject);
  const std::size_t object = static_cast<std::size_t>(PutJsonObject(start, dropped) - start) - 1;
  doubles_->Commit(object);
  std::string members = R"(,"source":)";
  // Names as --source writes them.
  const auto given = [&](std::uint32_t input) {
    return JsonString(standard_[input] ? std::string_view("standard input")
                                       : std::string_view(inputs_[input]));
  };
  members.append(given(dropped_from.input))
      .append(R"(,"source_entry":)")
      .append(std::to_string(dropped_from.number))
      .append(R"(,"double_of":{"source":)")
      .append(given(kept_from.input))
      .append(R"(,"source_entry":)")
      .append(std::to_string(kept_from.number))
      .append(R"(,"same":)")
      .append(changed.none() ? "true" : "false")
      .append(R"(,"differs":[)");
  const char* between = "";
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (!changed[i]) continue;
    members.append(between).append(JsonString(kColumnNames[i]));
    between = ",";
  }
  members.append("]}}\n");
  doubles_->Append(members);
}

void CuratingSink::TellCount() {
  std::string line = std::to_string(dropped_)
                         .append(dropped_ == 1 ? " double" : " doubles")
                         .append(" by ")
                         .append(curation_.unique->name())
                         .append(" dropped, the ")
                         .append(KeepName(curation_.keep))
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
