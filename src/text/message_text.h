#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

// How a text that is not the program's own stands in a message (a warning, an error, a
// verdict of --check): on one line, whatever it holds, so that an input cannot forge lines
// of a log. A control character is an escape: \n, \r and \t, \xHH for the other C0
// characters and DEL, \uHHHH for the C1 characters and the line and paragraph separators;
// a byte that is not UTF-8 is \xHH; valid UTF-8 is kept as it is. The backslash is kept
// as it is too: a message tells what a text holds, it is not read back.

// Characters shown of a text from the data (a member's or a column's name, a date's text);
// a longer one is cut there and "..." follows.
inline constexpr std::size_t kLongestShown = 64;
// Bytes enough for any text's shown form: a reader may keep only these of a longer text,
// as they hold more than kLongestShown characters.
inline constexpr std::size_t kBytesShown = 4 * (kLongestShown + 1);

// `text` whole, on one line: a name the user gave, a message made of such names.
std::string OneLine(std::string_view text);

// A text from the data, on one line and cut after kLongestShown characters, appended to
// `message`. `cut`: the text is only the start of a longer one, so "..." follows it in any
// case.
void AppendFromData(std::string& message, std::string_view text, bool cut = false);
inline std::string FromData(std::string_view text, bool cut = false) {
  std::string shown;
  AppendFromData(shown, text, cut);
  return shown;
}

}  // namespace vorn
