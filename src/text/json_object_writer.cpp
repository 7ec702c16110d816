#include "text/json_object_writer.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "text/byte_classes.h"
#include "text/byte_copy.h"
#include "text/columns.h"

namespace vorn {

namespace {

// The bytes JSON escapes.
using JsonClasses = BlockClasses<'"', '\\'>;

char* PutName(char* out, std::string_view name) {
  *out++ = '"';
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  return PutLiteral(out, "\":");
}

// A JSON string of code page 437 bytes: every byte's character is printable once through
// the table, so only the quote and the backslash are escaped.
char* PutJsonText(char* out, std::string_view text, unsigned classes) {
  *out++ = '"';
  if ((classes & kSpecialByte) == 0) {
    out = PutUtf8(out, text, classes);
  } else {
    for (const char byte : text) {
      if (byte == '"' || byte == '\\') *out++ = '\\';
      out = PutGlyph(out, byte);
    }
  }
  *out++ = '"';
  return out;
}

// The member of column I, the comma before it. Printable ASCII without a quote or a
// backslash, nearly every text, is its whole area copied at once, a size the compiler knows,
// of which only the text is kept: the rest lies within the room the line has for it.
template <std::size_t I>
char* PutJsonMember(char* out, const ListRecord& entry, const JsonClasses& classes) {
  constexpr auto column = static_cast<Column>(I);
  if constexpr (I > 0) *out++ = ',';
  out = PutName(out, NameOf(column));
  if constexpr (IsDate(column)) {
    *out++ = '"';
    out = PutIsoDate(out, entry.Stamp(DateOffsetOf(column)));
    *out++ = '"';
    return out;
  } else {
    constexpr CountedText field = FieldOf(column);
    const std::string_view text = TextOf(entry, field);
    const unsigned text_classes = classes.Of(text);
    if ((text_classes & (kSpecialByte | kNotPrintableAscii)) == 0) {
      *out++ = '"';
      std::memcpy(out, entry.Characters(field).data(), field.capacity);
      out += text.size();
      *out++ = '"';
      return out;
    }
    return PutJsonText(out, text, text_classes);
  }
}

}  // namespace

char* PutJsonObject(char* out, const ListRecord& entry, unsigned* left_out,
                    const SourceMark* source, std::uint64_t number) noexcept {
  const JsonClasses classes(entry.bytes.data(), entry.bytes.size());
  *out++ = '{';
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((out = PutJsonMember<I>(out, entry, classes)), ...);
  }
  (std::make_index_sequence<kColumnCount>());
  if (source != nullptr) [[unlikely]]
    out = source->Put(out, number);
  const unsigned beyond = ColumnsBeyondTheirTexts(entry, classes);
  if (left_out != nullptr) [[unlikely]] {
    *left_out = beyond;
  } else if (beyond != 0) {
    out = PutLiteral(out, ",\"areas\":{");
    bool first = true;
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      const auto column = static_cast<Column>(i);
      if (!Has(beyond, column)) continue;
      if (!std::exchange(first, false)) *out++ = ',';
      out = PutName(out, NameOf(column));
      out = PutLiteral(out, "{\"length\":");
      out = PutSmallNumber(out, entry.LengthByte(FieldOf(column)));
      out = PutLiteral(out, ",\"area\":");
      const std::string_view area = entry.Characters(FieldOf(column));
      out = PutJsonText(out, area, classes.Of(area));
      *out++ = '}';
    }
    *out++ = '}';
  }
  *out++ = '}';
  return out;
}

const SourceMark& MarkOfSource(SourceMarks& marks, const InputOfEntry& input) {
  // What a line holds besides: the longest object and the line's end or the comma.
  return marks.Of(input, OutputFile::kBufferSize - kLongestJsonObject - 2, JsonSourceMark);
}

void TellAreasLeftOut(Warnings& warnings, std::string_view input, std::uint64_t number,
                      unsigned left_out) {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    if (!Has(left_out, column)) continue;
    warnings.Warn(Loss::kAreasLeftOut, input, number, NameOf(column),
                  "a length byte or filler that --no-areas leaves out");
  }
}

}  // namespace vorn
