#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

// How a text that is not the program's own stands in a message (a warning, an error, a
// verdict of --check): on one line, whatever it holds, so that an input cannot forge lines
// of a log. A control character is an escape: \n, \r and \t, \xHH for the other C0
// characters and DEL, \uHHHH for the C1 characters and the line and paragraph separators;
// a byte that is not UTF-8 is \xHH; valid UTF-8 is kept as it is. A backslash is \\, so
// that no two texts are shown alike: a name holding a line feed and one holding a
// backslash and an n are told apart.

// Characters shown of a text from the data (a member's or a column's name, a date's text);
// a longer one is cut there and "..." follows.
inline constexpr std::size_t kLongestShown = 64;
// Bytes enough for any text's shown form: a reader may keep only these of a longer text,
// as they hold more than kLongestShown characters.
inline constexpr std::size_t kBytesShown = 4 * (kLongestShown + 1);

// The length of the character of valid UTF-8 that begins `text` (no overlong form, no
// surrogate, nothing past U+10FFFF); 0 when its first byte begins none.
std::size_t Utf8CharacterLength(std::string_view text) noexcept;

// `text` whole, on one line: a name the user gave, a text of the command line.
std::string OneLine(std::string_view text);
// A message made of the program's own words and of texts already shown as above (OneLine,
// FromData), on one line: a control character or a byte that is not UTF-8 is an escape all
// the same, but a backslash, which begins the escapes already in it, is kept as it is.
std::string MessageOnOneLine(std::string_view message);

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
