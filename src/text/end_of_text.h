#pragma once

namespace vorn {

// Ctrl-Z: where DOS tools ended a text, whatever the file held after it. The readers of
// text take it for the end of their input.
inline constexpr char kEndOfText = 26;

}  // namespace vorn
