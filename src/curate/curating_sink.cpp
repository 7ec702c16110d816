#include "curate/curating_sink.h"

#include <utility>

#include "text/message_text.h"

namespace vorn {

CuratingSink::CuratingSink(std::unique_ptr<EntrySink> format, OutputFile& out, Curation curation,
                           Teller tell)
    : EntrySink(out),
      format_(std::move(format)),
      curation_(std::move(curation)),
      tell_(std::move(tell)),
      gathered_(curation_.unique ? *curation_.unique : curation_.sort.value_or(EntryKey::None())) {}

void CuratingSink::Write(const ListRecord& entry) {
  // The count starts again at each input.
  const std::uint64_t number = Counted();
  if (number == 1) inputs_.push_back(input_name());
  gathered_.Add(entry, static_cast<std::uint32_t>(inputs_.size() - 1), number);
}

void CuratingSink::Finish() {
  if (!curation_.unique) {
    Emit(gathered_);
  } else {
    // The entries in the order of the key of doubles, each group of one key reduced to the
    // one it keeps, then in the order asked for: the sort's, or the order they came in.
    ExternalSorter kept(curation_.sort.value_or(EntryKey::None()));
    const EntryKey& key = *curation_.unique;
    std::optional<SortedEntry> keeping;
    EntryKey::Prefix keeping_prefix;
    while (const SortedEntry* next = gathered_.Next()) {
      const EntryKey::Prefix& prefix = gathered_.prefix();
      if (keeping && prefix == keeping_prefix &&
          ((prefix.whole && keeping_prefix.whole) ||
           key.Compare(keeping->entry, next->entry) == 0)) {
        ++dropped_;
        if (curation_.keep_last) {
          TellDouble(*keeping, *next);
          keeping = *next;
        } else {
          TellDouble(*next, *keeping);
        }
        continue;
      }
      if (keeping) kept.Add(keeping->entry, keeping->input, keeping->number, keeping->place);
      keeping = *next;
      keeping_prefix = prefix;
    }
    if (keeping) kept.Add(keeping->entry, keeping->input, keeping->number, keeping->place);
    Emit(kept);
    tell_(std::to_string(dropped_)
              .append(dropped_ == 1 ? " double" : " doubles")
              .append(" by ")
              .append(key.name())
              .append(" dropped, the ")
              .append(curation_.keep_last ? "last" : "first")
              .append(" of each kept"));
  }
  format_->Finish();
}

void CuratingSink::Emit(ExternalSorter& sorter) {
  while (const SortedEntry* sorted = sorter.Next()) {
    format_->NextIsEntryOf(inputs_[sorted->input], sorted->number);
    format_->Write(sorted->entry);
  }
}

void CuratingSink::TellDouble(const SortedEntry& dropped, const SortedEntry& kept) {
  if (!curation_.show_doubles) return;
  // Names as every message shows them: on one line, whatever they hold.
  tell_(OneLine(inputs_[dropped.input])
            .append(": entry ")
            .append(std::to_string(dropped.number))
            .append(", a double of ")
            .append(OneLine(inputs_[kept.input]))
            .append("'s entry ")
            .append(std::to_string(kept.number))
            .append(" (")
            .append(curation_.unique->name())
            .append(" ")
            .append(curation_.unique->Shown(dropped.entry))
            .append("), dropped"));
}

}  // namespace vorn
