#include "formats/recognition.h"

#include <algorithm>
#include <array>

#include "formats/registry.h"
#include "listfile/list_record.h"
#include "platform/numbered_error.h"
#include "text/byte_order_mark.h"

namespace vorn {

namespace {

// As many bytes as tell a list's first sixteen entries from text.
constexpr std::size_t kBytesWanted = 16 * kEntrySize;

// What is enough to tell: bytes that some format plainly begins so, or another kind's
// mark, or the bytes of sixteen entries. A first line alone is not: "[" and a line end
// are raw text's so far, and a JSON array's once its first object comes.
bool EnoughToTell(std::string_view bytes) noexcept;

// The marks other files begin with, for the message that refuses one.
struct Mark {
  std::string_view bytes;
  std::string_view what;
};
constexpr std::array<Mark, 12> kMarks{{
    {"\x89PNG\r\n\x1a\n", "a PNG image"},
    {"\xFF\xD8\xFF", "a JPEG image"},
    {"GIF8", "a GIF image"},
    {"%PDF-", "a PDF document"},
    {"PK\x03\x04", "a ZIP archive"},
    {"\x1F\x8B", "gzip data"},
    {"BZh", "bzip2 data"},
    {"\xFD"
     "7zXZ",
     "xz data"},
    {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
    {"\x7F"
     "ELF",
     "an ELF program"},
    {"MZ", "a DOS or Windows program"},
    {"Rar!\x1A\x07", "a RAR archive"},
}};

// The mark of another kind of file that `bytes` begin with; nullptr for none.
const Mark* MarkOf(std::string_view bytes) noexcept {
  for (const Mark& mark : kMarks) {
    if (bytes.starts_with(mark.bytes)) return &mark;
  }
  return nullptr;
}

bool EnoughToTell(std::string_view bytes) noexcept {
  if (bytes.size() >= kBytesWanted || MarkOf(bytes) != nullptr) return true;
  const FirstBytes so_far{bytes, false};
  return std::any_of(Formats().begin(), Formats().end(), [&so_far](const FormatDescription& f) {
    return f.likeness(so_far) == Likeness::kPlainly;
  });
}

[[noreturn]] void Refuse(const InputFile& input, const std::string& why) {
  RaiseError(error::kBadFileMode, input.name(), why);
}

// What to say of an input that looks like `seen` (nullptr: of no format).
std::string LooksLike(const FormatDescription* seen, std::string_view bytes) {
  if (seen == nullptr) return "it looks like " + std::string(WhatBytesLookLike(bytes));
  std::string said = "it looks like " + std::string(seen->noun);
  if (!Reads(*seen)) {
    return said + ", which is not read back: read the list it was made from, or its raw " +
           "text or JSON Lines";
  }
  return said + ": -f " + std::string(seen->name) + " reads it";
}

}  // namespace

const FormatDescription* Recognize(const FirstBytes& first) noexcept {
  // A file that begins with another kind's mark is of no format here, whatever bytes of
  // text follow it.
  if (MarkOf(first.bytes) != nullptr) return nullptr;
  const FormatDescription* best = nullptr;
  Likeness best_likeness = Likeness::kNone;
  for (const FormatDescription& format : Formats()) {
    const Likeness likeness = format.likeness(first);
    if (likeness > best_likeness) {
      best = &format;
      best_likeness = likeness;
    }
  }
  return best;
}

bool BeginsWithMark(std::string_view bytes) noexcept { return MarkOf(bytes) != nullptr; }

std::string_view WhatBytesLookLike(std::string_view bytes) noexcept {
  if (const Mark* mark = MarkOf(bytes)) return mark->what;
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; })) {
    return "zero bytes";
  }
  const bool text = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 || c == '\t' || c == '\n' || c == '\r';
  });
  return text ? "text of no format vorn reads" : "bytes of no format vorn reads";
}

FirstBytes ReadFirstBytes(InputFile& input) {
  FirstBytes first;
  first.bytes = input.PeekUntil(EnoughToTell);
  first.whole =
      input.is_regular() ? input.consumed() + first.bytes.size() >= input.length() : input.ended();
  return first;
}

namespace {

// DecideFormat's decision, or why the input is refused (empty when it is not).
InputFormat Decide(const FormatDescription* ordered, std::string_view name, InputFile& input,
                   std::string& refusal) {
  if (ordered != nullptr) return {ordered, DecidedBy::kOption};
  const FormatDescription* claimed = name == "-" ? nullptr : InputFormatOfName(name);
  const FirstBytes first = ReadFirstBytes(input);
  // An empty input holds nothing of any format; nor does a byte order mark alone, of any
  // format of text.
  if (first.bytes.empty()) {
    return claimed != nullptr ? InputFormat{claimed, DecidedBy::kExtension, true}
                              : InputFormat{&ListFormat(), DecidedBy::kContent, true};
  }
  if (first.whole && first.bytes == kByteOrderMark && (claimed == nullptr || !claimed->binary)) {
    return claimed != nullptr ? InputFormat{claimed, DecidedBy::kExtension, true}
                              : InputFormat{FormatNamed("jsonl"), DecidedBy::kContent, true};
  }
  const FormatDescription* seen = Recognize(first);
  if (claimed != nullptr) {
    const Likeness own =
        MarkOf(first.bytes) != nullptr ? Likeness::kNone : claimed->likeness(first);
    if (own != Likeness::kNone && (seen == nullptr || own >= seen->likeness(first))) {
      return {claimed, DecidedBy::kExtension};
    }
    refusal = "not " + std::string(claimed->noun);
    if (own == Likeness::kNone) refusal += ": " + std::string(claimed->not_of_it);
    refusal += "; " + LooksLike(seen, first.bytes);
    if (claimed == &ListFormat()) refusal += "; -f list reads it as a list all the same";
    return {};
  }
  if (seen == nullptr) {
    refusal = "no format vorn reads: it looks like " + std::string(WhatBytesLookLike(first.bytes));
    return {};
  }
  if (!Reads(*seen)) refusal = LooksLike(seen, first.bytes);
  return {seen, DecidedBy::kContent};
}

}  // namespace

InputFormat DecideFormat(const FormatDescription* ordered, std::string_view name,
                         InputFile& input) {
  std::string refusal;
  const InputFormat decided = Decide(ordered, name, input, refusal);
  if (!refusal.empty()) Refuse(input, refusal);
  return decided;
}

bool FormatIsDecided(const FormatDescription* ordered, std::string_view name, InputFile& input,
                     InputFormat& decided) {
  std::string refusal;
  decided = Decide(ordered, name, input, refusal);
  return refusal.empty();
}

}  // namespace vorn
