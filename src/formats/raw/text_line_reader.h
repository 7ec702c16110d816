#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/input_file.h"
#include "text/end_of_text.h"

namespace vorn {

#if defined(__SSE2__)
// One bit for each of 16 bytes that is below 20h.
inline unsigned ControlBytes16(const char* bytes) {
  const __m128i last_control = _mm_set1_epi8(0x1f);
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // x <= 1Fh exactly where max(x, 1Fh) is 1Fh.
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(chunk, last_control), last_control)));
}
#endif

// The position of the first byte below 20h (a control character), or `count` if none is:
// sixteen bytes at a time with SSE2 (every x86-64 has it), one at a time elsewhere.
inline std::size_t FirstControlByte(const char* bytes, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // A line of raw text is seldom longer than 64 bytes: one look at 64 finds its end with a
  // branch the processor can foresee.
  for (; i + 64 <= count; i += 64) {
    const std::uint64_t controls = std::uint64_t{ControlBytes16(bytes + i)} |
                                   std::uint64_t{ControlBytes16(bytes + i + 16)} << 16 |
                                   std::uint64_t{ControlBytes16(bytes + i + 32)} << 32 |
                                   std::uint64_t{ControlBytes16(bytes + i + 48)} << 48;
    if (controls != 0) return i + static_cast<std::size_t>(std::countr_zero(controls));
  }
  for (; i + 16 <= count; i += 16) {
    const unsigned controls = ControlBytes16(bytes + i);
    if (controls != 0) return i + static_cast<std::size_t>(std::countr_zero(controls));
  }
#endif
  while (i < count && static_cast<unsigned char>(bytes[i]) >= 0x20) ++i;
  return i;
}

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

  // Once the input is at its end: whether a Ctrl-Z ended it with bytes after it. They are
  // not read: standard input is left for whoever reads it next right after what was read.
  bool MoreAfterEndOfText();

  // How long the line last read was, NUL bytes not counted, whatever was kept of it.
  std::size_t last_line_length() const noexcept { return line_length_; }

  // For a reader of several lines at once: the bytes buffered (none once a Ctrl-Z has ended
  // the input), to be taken with TakeLines when whole lines of ordinary bytes, each ended
  // by CR LF, have been found in them.
  std::string_view Buffered() { return ended_ ? std::string_view() : input_.Peek(); }
  void TakeLines(std::size_t bytes) noexcept {
    nul_left_ = false;
    input_.Consume(bytes);
  }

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
