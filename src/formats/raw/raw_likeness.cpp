#include "formats/raw/raw_likeness.h"

#include <algorithm>
#include <string_view>

#include "formats/recognition_text.h"
#include "listfile/list_record.h"
#include "text/byte_order_mark.h"
#include "text/end_of_text.h"

namespace vorn {

namespace {

// Whether the first group's line ends stand where a writer puts them, at the end of each
// field's whole area: the old writer's bytes, or the new one's characters in UTF-8.
bool LinesInPlace(std::string_view bytes) noexcept {
  std::size_t line_end = 0;
  for (const CountedText field : kRawTextFields) {
    line_end += field.capacity;
    if (line_end + 2 > bytes.size() || bytes[line_end] != '\r' || bytes[line_end + 1] != '\n') {
      return false;
    }
    line_end += 2;
  }
  return true;
}

bool CharactersInPlace(std::string_view bytes) noexcept {
  for (const CountedText field : kRawTextFields) {
    const std::size_t end = bytes.find("\r\n");
    if (end == std::string_view::npos || Utf8Characters(bytes.substr(0, end)) != field.capacity) {
      return false;
    }
    bytes.remove_prefix(end + 2);
  }
  return true;
}

// How the first group of a text without its byte order mark fits raw text.
enum class GroupFit {
  kNone,
  kFits,  // six lines ended by CR LF, each of text no longer than its field, and the text, when
          // it ends within the bytes, a whole number of groups
  kFitsOneColumn,  // and its first line holds no field separator, nor begins as JSON does
};

GroupFit FitOfFirstGroup(std::string_view bytes, bool whole) noexcept {
  // The text ends at a Ctrl-Z, whatever follows it.
  const std::size_t end_of_text = bytes.find(kEndOfText);
  const bool ends = whole || end_of_text != std::string_view::npos;
  std::string_view text = bytes.substr(0, end_of_text);
  std::string_view first_line;
  std::size_t lines = 0;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) {
      // A last line without its end is a text cut short; within the first group, one not
      // known yet to be a line.
      if (ends || lines < kRawTextFields.size()) return GroupFit::kNone;
      break;
    }
    const std::string_view line = text.substr(0, end);
    if (lines < kRawTextFields.size()) {
      // Only NUL, which the reader drops, and a tab among the characters.
      const bool plain = std::all_of(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\0';
      });
      const auto nuls = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\0'));
      if (!plain || LineCharacters(line) - nuls > kRawTextFields[lines].capacity) {
        return GroupFit::kNone;
      }
      if (lines == 0) first_line = line;
    } else if (!ends) {
      break;  // the first group is whole, and where the text ends is beyond the bytes
    }
    ++lines;
    text.remove_prefix(end + 2);
  }
  if (lines < kRawTextFields.size() || (ends && lines % kRawTextFields.size() != 0)) {
    return GroupFit::kNone;
  }
  const std::size_t start = first_line.find_first_not_of(" \t");
  const bool like_json =
      start != std::string_view::npos && (first_line[start] == '{' || first_line[start] == '[');
  return first_line.find_first_of(kFieldSeparators) == std::string_view::npos && !like_json
             ? GroupFit::kFitsOneColumn
             : GroupFit::kFits;
}

}  // namespace

Likeness LooksLikeRawText(const FirstBytes& first) noexcept {
  // The bytes of a byte order mark may be a first field's own, in code page 437.
  const std::string_view bytes = WithoutByteOrderMark(first.bytes);
  if (LinesInPlace(first.bytes) || LinesInPlace(bytes) || CharactersInPlace(bytes)) {
    return Likeness::kPlainly;
  }
  // Text: lines that end in CR LF, and hardly a control byte but the ones text holds (a
  // field's filler of zero bytes among them); a binary file has one byte in eight so.
  if (bytes.find("\r\n") == std::string_view::npos) return Likeness::kNone;
  const auto controls = std::count_if(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n' && c != '\t' &&
           c != '\0' && c != kEndOfText;
  });
  if (static_cast<std::size_t>(controls) * 100 > bytes.size()) return Likeness::kNone;
  // Taken by content only when its first group fits the fields: a line of one word is as
  // much raw text's first line as a CSV header of one column, and a table is CSV's.
  switch (FitOfFirstGroup(bytes, first.whole)) {
    case GroupFit::kFitsOneColumn:
      return Likeness::kPlainly;
    case GroupFit::kFits:
      return LooksLikeTable(bytes, first.whole) ? Likeness::kPossibly : Likeness::kPerhaps;
    case GroupFit::kNone:
      break;
  }
  return Likeness::kPossibly;
}

}  // namespace vorn
