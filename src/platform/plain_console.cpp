/*
 * Turns cursor moves into line ends, by one flag that the writes keep.
 */
#include "platform/plain_console.h"

namespace vorn {

void PlainConsole::PlaceCursor(int, int) {
  if (!line_started_) return;
  out_.Append('\n');
  line_started_ = false;
}

void PlainConsole::WriteText(std::string_view text) {
  out_.Append(text);
  // Empty text starts no line to end later.
  if (!text.empty()) line_started_ = true;
}

void PlainConsole::WriteLine(std::string_view text) {
  out_.Append(text);
  out_.Append('\n');
  line_started_ = false;
  out_.Flush();
}

}  // namespace vorn
