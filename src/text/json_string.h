#pragma once

#include <string>
#include <string_view>

namespace vorn {

// `text` as a JSON string, quotes and all, for the program's own reports: control
// characters escaped, bytes that are not UTF-8 written as U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace vorn
