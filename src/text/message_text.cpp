#include "text/message_text.h"

#include <cstdint>

namespace vorn {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 character at the start of `text` and the character, or a
// length of 0 for a byte that begins none: no overlong form, no surrogate, nothing past
// U+10FFFF.
std::size_t CharacterAt(std::string_view text, char32_t& character) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned char lowest = 0x80, highest = 0xBF;  // of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lowest = 0xA0;
    if (lead == 0xED) highest = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lowest = 0x90;
    if (lead == 0xF4) highest = 0x8F;
  }
  if (length == 0 || text.size() < length) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < lowest || second > highest) return 0;
  character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(byte)) return 0;
    character = (character << 6) | (byte & 0x3F);
  }
  return length;
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// A character that a log or a terminal may take for a control or a line's end.
bool IsControlBeyondAscii(char32_t character) noexcept {
  return (character >= 0x80 && character <= 0x9F) || character == 0x2028 || character == 0x2029;
}

void AppendShown(std::string& out, std::string_view text, std::size_t longest, bool cut,
                 bool escape_backslash = true) {
  std::size_t shown = 0;
  std::size_t i = 0;
  for (; i < text.size() && shown < longest; ++shown) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      if (byte == '\\' && escape_backslash) out += '\\';
      out += text[i++];
      continue;
    }
    if (byte < 0x80) {
      if (byte == '\n') {
        out += "\\n";
      } else if (byte == '\r') {
        out += "\\r";
      } else if (byte == '\t') {
        out += "\\t";
      } else {
        AppendByteEscape(out, byte);
      }
      ++i;
      continue;
    }
    char32_t character = 0;
    const std::size_t length = CharacterAt(text.substr(i), character);
    if (length == 0) {
      AppendByteEscape(out, byte);
      ++i;
    } else if (IsControlBeyondAscii(character)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(character >> shift) & 0xF];
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  if (cut || i < text.size()) out += "...";
}

}  // namespace

std::size_t Utf8CharacterLength(std::string_view text) noexcept {
  char32_t character = 0;
  return text.empty() ? 0 : CharacterAt(text, character);
}

std::string OneLine(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  AppendShown(shown, text, SIZE_MAX, false);
  return shown;
}

std::string MessageOnOneLine(std::string_view message) {
  std::string shown;
  shown.reserve(message.size());
  AppendShown(shown, message, SIZE_MAX, false, /*escape_backslash=*/false);
  return shown;
}

void AppendFromData(std::string& message, std::string_view text, bool cut) {
  AppendShown(message, text, kLongestShown, cut);
}

}  // namespace vorn
