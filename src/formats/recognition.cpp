#include "formats/recognition.h"

#include <algorithm>

#include "formats/recognition_looks.h"
#include "formats/recognition_text.h"
#include "formats/registry.h"
#include "listfile/list_record.h"
#include "platform/numbered_error.h"
#include "text/byte_order_mark.h"
#include "text/columns.h"

namespace vorn {

namespace {

// Raw text's first group laid out in place, each character at most four bytes of UTF-8, after
// a byte order mark.
constexpr std::size_t kRawGroupInPlace = [] {
  std::size_t bytes = kByteOrderMark.size();
  for (const CountedText field : kRawTextFields) bytes += 4 * field.capacity + 2;
  return bytes;
}();
static_assert(kFirstStep >= kRawGroupInPlace && kFirstStep >= kEntrySize);

const FormatDescription& CsvFormat() noexcept {
  static const FormatDescription& csv = *FormatNamed("csv");
  return csv;
}

// What to say of an input that looks like `seen` (nullptr: of no format, though perhaps
// possibly of one, which its -f would read all the same).
std::string LooksLike(const FormatDescription* seen, const FirstBytes& first) {
  if (seen == nullptr) {
    std::string said = "it looks like " + WhatBytesLookLike(first.bytes);
    if (IsOfAnotherKind(first.bytes)) return said;
    for (const FormatDescription& format : Formats()) {
      if (LikenessOf(format, first) != Likeness::kPossibly) continue;
      return said + "; -f " + std::string(format.name) + " reads it as " +
             std::string(format.noun) + " all the same";
    }
    return said;
  }
  if (seen == &CsvFormat() && seen->likeness(first) == Likeness::kNone) {
    std::string columns;
    for (const std::string_view name : kColumnNames) {
      columns.append(columns.empty() ? "" : ", ").append(name);
    }
    return "it looks like CSV, but its first line names none of the columns " + columns;
  }
  std::string said = "it looks like " + std::string(seen->noun);
  if (!Reads(*seen)) {
    return said + ", which is not read back: read the list it was made from, or its raw " +
           "text or JSON Lines";
  }
  return said + ": -f " + std::string(seen->name) + " reads it";
}

// Whether `input`, not read yet, holds nothing or a byte order mark alone.
bool HoldsNothing(InputFile& input) {
  const std::string_view bytes = input.PeekUntil(
      [](std::string_view so_far) noexcept { return so_far.size() > kByteOrderMark.size(); });
  const bool whole =
      input.is_regular() ? input.consumed() + bytes.size() >= input.length() : input.ended();
  return bytes.empty() || (whole && bytes == kByteOrderMark);
}

// A source of no entry, for an input that holds nothing.
class EmptySource final : public EntrySource {
 public:
  explicit EmptySource(InputFile& input) : input_(input) {}
  bool HasNext() override { return false; }
  const ListRecord* Next() override { return nullptr; }
  const std::string& name() const override { return input_.name(); }

 private:
  InputFile& input_;
};

}  // namespace

bool TellsAtOnce(std::string_view bytes) noexcept {
  if (IsOfAnotherKind(bytes)) return true;
  const FirstBytes so_far{bytes, false};
  return std::any_of(Formats().begin(), Formats().end(), [&so_far](const FormatDescription& f) {
    return LikenessOf(f, so_far) == Likeness::kPlainly;
  });
}

std::optional<std::size_t> StepThatTells(std::string_view bytes) noexcept {
  for (std::size_t step = kFirstStep; step <= bytes.size(); step *= 2) {
    if (TellsAtOnce(bytes.substr(0, step))) return step;
  }
  return std::nullopt;
}

bool EnoughToTell(std::string_view bytes) noexcept {
  if (bytes.size() < kFirstStep) return false;
  std::size_t step = kFirstStep;
  while (step * 2 <= bytes.size()) step *= 2;
  return TellsAtOnce(bytes.substr(0, step));
}

FirstBytes ReadFirstBytes(InputFile& input) {
  const std::string_view read = input.PeekUntil(EnoughToTell);
  if (const std::optional<std::size_t> step = StepThatTells(read)) {
    // Whether the input ends there is not known from a pipe, and not asked of a file.
    return {read.substr(0, *step), false};
  }
  const bool whole =
      input.is_regular() ? input.consumed() + read.size() >= input.length() : input.ended();
  return {read, whole};
}

Likeness LikenessOf(const FormatDescription& format, const FirstBytes& first) noexcept {
  const Likeness own = format.likeness(first);
  if (&format == &CsvFormat() && own == Likeness::kNone &&
      LooksLikeTable(first.bytes, first.whole)) {
    return Likeness::kPerhaps;
  }
  return own;
}

const FormatDescription* Recognize(const FirstBytes& first) noexcept {
  // A file of another kind is of no format here, whatever bytes of text follow its mark.
  if (IsOfAnotherKind(first.bytes)) return nullptr;
  const FormatDescription* best = nullptr;
  Likeness best_likeness = Likeness::kPossibly;
  for (const FormatDescription& format : Formats()) {
    const Likeness likeness = LikenessOf(format, first);
    if (likeness > best_likeness) {
      best = &format;
      best_likeness = likeness;
    }
  }
  return best;
}

InputFormat DecideFrom(const FormatDescription* claimed, const FirstBytes& first,
                       std::string& refusal) {
  // An empty input holds nothing of any format; nor does a byte order mark alone.
  if (first.bytes.empty() || (first.whole && first.bytes == kByteOrderMark)) {
    return claimed != nullptr ? InputFormat{claimed, DecidedBy::kExtension, true}
                              : InputFormat{&ListFormat(), DecidedBy::kContent, true};
  }
  const FormatDescription* seen = Recognize(first);
  if (claimed != nullptr) {
    const Likeness own =
        IsOfAnotherKind(first.bytes) ? Likeness::kNone : LikenessOf(*claimed, first);
    if (own != Likeness::kNone && (seen == nullptr || own >= LikenessOf(*seen, first))) {
      return {claimed, DecidedBy::kExtension};
    }
    refusal = "not " + std::string(claimed->noun);
    if (own == Likeness::kNone) refusal += ": " + std::string(claimed->not_of_it);
    refusal += "; " + LooksLike(seen, first);
    // Only where a damaged list may be meant: not for text, nor a file of another kind.
    if (claimed == &ListFormat() && seen == nullptr && MayBeDamagedList(first.bytes)) {
      refusal += "; -f list reads it as a list all the same";
    }
    return {};
  }
  if (seen == nullptr) {
    refusal = "no format vorn reads: " + LooksLike(nullptr, first);
    return {};
  }
  if (!Reads(*seen)) refusal = LooksLike(seen, first);
  return {seen, DecidedBy::kContent};
}

namespace {

// DecideFormat's decision, or why the input is refused (empty when it is not), and what it
// looks like then, when asked.
InputFormat Decide(const FormatDescription* ordered, std::string_view name, InputFile& input,
                   std::string& refusal, std::string_view* looks_like = nullptr) {
  // Nothing is read yet of an input read as ordered: a FIFO that is also the output must be
  // refused before a read waits for its writer.
  if (ordered != nullptr) return {ordered, DecidedBy::kOption};
  const FormatDescription* claimed = name == "-" ? nullptr : InputFormatOfName(name);
  const FirstBytes first = ReadFirstBytes(input);
  const InputFormat decided = DecideFrom(claimed, first, refusal);
  if (!refusal.empty() && looks_like != nullptr) *looks_like = LooksLikeWord(first);
  return decided;
}

}  // namespace

InputFormat DecideFormat(const FormatDescription* ordered, std::string_view name,
                         InputFile& input) {
  std::string refusal;
  const InputFormat decided = Decide(ordered, name, input, refusal);
  if (!refusal.empty()) RaiseError(error::kBadFileMode, input.name(), refusal);
  return decided;
}

bool FormatIsDecided(const FormatDescription* ordered, std::string_view name, InputFile& input,
                     InputFormat& decided) {
  std::string refusal;
  decided = Decide(ordered, name, input, refusal);
  return refusal.empty();
}

bool FormatIsDecided(const FormatDescription* ordered, std::string_view name, InputFile& input,
                     InputFormat& decided, Refusal& refusal) {
  decided = Decide(ordered, name, input, refusal.words, &refusal.looks_like);
  return refusal.words.empty();
}

std::string_view LooksLikeWord(const FirstBytes& first) noexcept {
  const FormatDescription* seen = Recognize(first);
  return seen != nullptr ? seen->name : WordForBytes(first.bytes);
}

std::unique_ptr<EntrySource> MakeSource(const InputFormat& format, const Reading& reading) {
  if (format.empty || (format.decided_by == DecidedBy::kOption && HoldsNothing(reading.input))) {
    return std::make_unique<EmptySource>(reading.input);
  }
  return format.format->make_source(reading);
}

}  // namespace vorn
