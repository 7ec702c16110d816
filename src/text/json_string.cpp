#include "text/json_string.h"

#include "text/message_text.h"

namespace vorn {

std::string JsonString(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  json.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\') {
        json += '\\';
        json += text[i];
      } else if (byte < 0x20 || byte == 0x7F) {
        json += "\\u00";
        json += kHex[byte >> 4];
        json += kHex[byte & 0xF];
      } else {
        json += text[i];
      }
      ++i;
      continue;
    }
    // A whole character of UTF-8 goes as it is; any other byte alone as its surrogate.
    const std::size_t length = Utf8CharacterLength(text.substr(i));
    if (length > 0) {
      json.append(text.substr(i, length));
      i += length;
    } else {
      json += "\\udc";
      json += kHex[byte >> 4];
      json += kHex[byte & 0xF];
      ++i;
    }
  }
  return json + "\"";
}

}  // namespace vorn
