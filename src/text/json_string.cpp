/*
 * Builds the quoted string in one pass, escaping what JSON or a terminal would trip over and
 * checking the lead and continuation bytes of longer characters before copying them.
 */
#include "text/json_string.h"

namespace vorn {

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\') {
        json += '\\';
        json += text[i];
      } else if (byte < 0x20 || byte == 0x7F) {
        constexpr char kHex[] = "0123456789abcdef";
        json += "\\u00";
        json += kHex[byte >> 4];
        json += kHex[byte & 0xF];
      } else {
        json += text[i];
      }
      ++i;
      continue;
    }
    // A whole character of UTF-8 goes as it is.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    bool whole = length > 0 && byte <= 0xF4 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (whole) {
      json.append(text.substr(i, length));
      i += length;
    } else {
      json += "\\ufffd";
      ++i;
    }
  }
  return json + "\"";
}

}  // namespace vorn
