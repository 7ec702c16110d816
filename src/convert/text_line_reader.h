#pragma once

#include <cstddef>
#include <string_view>

#include "platform/input_file.h"

namespace vorn {

inline constexpr char kEndOfText = 26;  // Ctrl-Z

// Reads text as the old system did: only a carriage return ends a line (with the line feed
// right after it), any other line feed is a character of the line, NUL is dropped wherever
// it stands and Ctrl-Z ends the input for good.
class TextLineReader {
 public:
  explicit TextLineReader(InputFile& input) : input_(input) {}

  // Reads the next line whole and keeps its first `width` bytes in `area`; gives how many
  // it kept. Raises 62 when the input is already at its end.
  std::size_t ReadTextLine(char* area, std::size_t width);

  // True when nothing is left to read, or the next character is Ctrl-Z. Consumes nothing.
  bool AtEndOfInput();

  // How long the line last read was, NUL bytes not counted, whatever was kept of it.
  std::size_t last_line_length() const noexcept { return line_length_; }

 private:
  // The line by the rules byte by byte, wherever it ends and whatever it holds.
  std::size_t ReadAnyLine(char* area, std::size_t width);
  void SkipLineFeedAfterReturn();

  InputFile& input_;
  std::size_t line_length_ = 0;
  bool ended_ = false;     // a Ctrl-Z was read
  bool nul_left_ = false;  // NUL bytes after a line's end were dropped, no line feed after them
};

}  // namespace vorn
