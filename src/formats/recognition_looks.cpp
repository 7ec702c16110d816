#include "formats/recognition_looks.h"

#include <algorithm>
#include <array>

#include "formats/recognition_text.h"
#include "text/end_of_text.h"

namespace vorn {

namespace {

// The marks other files begin with, for the message that refuses one, and the word of
// --check's verdicts for scripts.
struct Mark {
  std::string_view bytes;
  std::string_view what;
  std::string_view word;
};
constexpr std::array<Mark, 12> kMarks{{
    {"\x89PNG\r\n\x1a\n", "a PNG image", "png"},
    {"\xFF\xD8\xFF", "a JPEG image", "jpeg"},
    {"GIF8", "a GIF image", "gif"},
    {"%PDF-", "a PDF document", "pdf"},
    {"PK\x03\x04", "a ZIP archive", "zip"},
    {"\x1F\x8B", "gzip data", "gzip"},
    {"BZh", "bzip2 data", "bzip2"},
    {"\xFD"
     "7zXZ",
     "xz data", "xz"},
    {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive", "7z"},
    {"\x7F"
     "ELF",
     "an ELF program", "elf"},
    {"MZ", "a DOS or Windows program", "exe"},
    {"Rar!\x1A\x07", "a RAR archive", "rar"},
}};

// The mark of another kind of file that `bytes` begin with; nullptr for none.
const Mark* MarkOf(std::string_view bytes) noexcept {
  for (const Mark& mark : kMarks) {
    if (bytes.starts_with(mark.bytes)) return &mark;
  }
  return nullptr;
}

// What UTF-16 text is called, with the command that makes UTF-8 of it: iconv reads the
// byte order from the mark, and must be told it where there is none.
std::string_view Utf16Words(Utf16 kind) noexcept {
  switch (kind) {
    case Utf16::kMarked:
      return "UTF-16 text, which vorn reads once it is UTF-8: iconv -f UTF-16 -t UTF-8";
    case Utf16::kLittleEndian:
      return "UTF-16 text (little-endian, without a byte order mark), which vorn reads once it "
             "is UTF-8: iconv -f UTF-16LE -t UTF-8";
    case Utf16::kBigEndian:
      return "UTF-16 text (big-endian, without a byte order mark), which vorn reads once it is "
             "UTF-8: iconv -f UTF-16BE -t UTF-8";
    case Utf16::kNone:
      break;
  }
  return "";
}

// A byte that text holds: any but the control bytes other than a tab, a form feed, the
// line ends and Ctrl-Z.
bool IsTextByte(char c) noexcept {
  return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\f' ||
         c == '\r' || c == kEndOfText;
}

// UTF-8, but perhaps for a character cut off where the bytes looked at end.
bool IsUtf8ToTheEnd(std::string_view bytes) noexcept {
  for (std::size_t cut = 0; cut < 4 && cut <= bytes.size(); ++cut) {
    if (Utf8Characters(bytes.substr(0, bytes.size() - cut))) return true;
  }
  return false;
}

bool IsText(std::string_view bytes) noexcept {
  if (!std::all_of(bytes.begin(), bytes.end(), IsTextByte)) return false;
  const auto ascii = std::count_if(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Text of old code pages holds a letter or a line's drawing beyond ASCII here and there;
  // bytes from 80h on as often as not are no text.
  return static_cast<std::size_t>(ascii) * 4 >= bytes.size() * 3 || IsUtf8ToTheEnd(bytes);
}

bool OneByteOverAndOver(std::string_view bytes) noexcept {
  return !bytes.empty() &&
         std::all_of(bytes.begin(), bytes.end(), [&bytes](char c) { return c == bytes.front(); });
}

}  // namespace

bool IsOfAnotherKind(std::string_view bytes) noexcept {
  return MarkOf(bytes) != nullptr || Utf16Of(bytes) != Utf16::kNone;
}

std::string WhatBytesLookLike(std::string_view bytes) {
  if (const Mark* mark = MarkOf(bytes)) return std::string(mark->what);
  if (const Utf16 utf16 = Utf16Of(bytes); utf16 != Utf16::kNone) {
    return std::string(Utf16Words(utf16));
  }
  if (OneByteOverAndOver(bytes) && !IsText(bytes)) {
    if (bytes.front() == 0) return "zero bytes";
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(bytes.front());
    return std::string("bytes of ") + kDigits[byte >> 4] + kDigits[byte & 15] + "h only";
  }
  return IsText(bytes) ? "text of no format vorn reads" : "bytes of no format vorn reads";
}

std::string_view WordForBytes(std::string_view bytes) noexcept {
  if (const Mark* mark = MarkOf(bytes)) return mark->word;
  if (Utf16Of(bytes) != Utf16::kNone) return "utf-16";
  if (OneByteOverAndOver(bytes) && !IsText(bytes)) {
    return bytes.front() == 0 ? "zeros" : "repeated-byte";
  }
  return IsText(bytes) ? "text" : "bytes";
}

bool MayBeDamagedList(std::string_view bytes) noexcept {
  return !IsOfAnotherKind(bytes) && !OneByteOverAndOver(bytes) && !IsText(bytes);
}

}  // namespace vorn
