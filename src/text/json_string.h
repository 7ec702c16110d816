#pragma once

#include <string>
#include <string_view>

namespace vorn {

// `text` as a JSON string, quotes and all, for the program's own reports: valid JSON in
// UTF-8 whatever the text holds, and two texts never give the same string. Control
// characters are escaped; a byte that is not part of valid UTF-8 (a lone continuation, a
// character cut short, an overlong form, an encoded surrogate, a code point past U+10FFFF)
// is a lone low surrogate, \udcXX for byte XX, as Python's os.fsdecode spells it, so that
// os.fsencode of the string gives a file's name back byte for byte.
std::string JsonString(std::string_view text);

}  // namespace vorn
