#include "formats/list/list_format.h"

#include <algorithm>
#include <string>

#include "formats/recognition_text.h"
#include "text/columns.h"

namespace vorn {

const CountedText* DamagedField(const ListRecord& entry) noexcept {
  for (const CountedText& field : kTextFields) {
    if (entry.LengthByte(field) > field.capacity) return &field;
  }
  return nullptr;
}

bool IsPlausibleEntry(const ListRecord& entry) noexcept {
  return DamagedField(entry) == nullptr &&
         std::any_of(entry.bytes.begin(), entry.bytes.end(), [](char c) { return c != 0; });
}

Likeness LooksLikeList(const FirstBytes& first) noexcept {
  constexpr std::size_t kEntriesLooked = 16;
  // Raw text as the old writer lays it out, whose line ends stand where the second and
  // third fields' length bytes would: no list has them there.
  const std::string_view bytes = first.bytes;
  if (bytes.size() >= 54 && bytes.substr(20, 2) == "\r\n" && bytes.substr(52, 2) == "\r\n") {
    return Likeness::kNone;
  }
  // A whole input shorter than an entry, whose first byte could be the phone number's
  // length: a list cut short, read as one so that the loss is told. Text of lines, of any
  // line ends (raw text whose phone line is empty), is none, though it begins with a line
  // end.
  if (first.whole && !bytes.empty() && bytes.size() < kEntrySize) {
    return static_cast<unsigned char>(bytes.front()) <= kPhoneNumber.capacity &&
                   !IsTextOfLines(bytes)
               ? Likeness::kPerhaps
               : Likeness::kNone;
  }
  const std::size_t entries = std::min(kEntriesLooked, bytes.size() / kEntrySize);
  for (std::size_t i = 0; i < entries; ++i) {
    ListRecord entry;
    std::copy_n(bytes.data() + i * kEntrySize, kEntrySize, entry.bytes.data());
    if (IsPlausibleEntry(entry)) return i == 0 ? Likeness::kPlainly : Likeness::kPerhaps;
  }
  return Likeness::kNone;
}

void ListSource::TellDamage() {
  if (std::all_of(entry_.bytes.begin(), entry_.bytes.end(), [](char c) { return c == 0; })) {
    warnings_.Warn(Loss::kDamagedEntry, list_.name(), entries_, "", "an entry of zero bytes only");
    return;
  }
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    if (IsDate(column)) continue;
    const CountedText field = FieldOf(column);
    const unsigned length = entry_.LengthByte(field);
    if (length <= field.capacity) continue;
    warnings_.Warn(Loss::kDamagedEntry, list_.name(), entries_, NameOf(column),
                   "a length byte of " + std::to_string(length) + " for an area of " +
                       std::to_string(field.capacity));
  }
}

bool ListSource::HasNext() {
  if (read_ahead_ || ended_) return read_ahead_;
  const std::size_t got = list_.ReadFixed<kEntrySize>(entry_.bytes.data());
  if (got == kEntrySize) return read_ahead_ = true;
  ended_ = true;
  if (got > 0) {
    warnings_.Warn(
        Loss::kBytesAfterLastEntry, list_.name(), 0, "",
        std::to_string(got) + (got == 1 ? " byte" : " bytes") + " after the last whole entry");
  }
  return false;
}

std::unique_ptr<EntrySource> MakeListSource(const Reading& reading) {
  return std::make_unique<ListSource>(reading.input, reading.warnings);
}

std::unique_ptr<EntrySink> MakeListSink(const Writing& writing) {
  return std::make_unique<ListSink>(writing.output);
}

}  // namespace vorn
