#include "convert/text_line_reader.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/numbered_error.h"

namespace vorn {

namespace {

#if defined(__SSE2__)
// One bit for each of 16 bytes that is below 20h.
unsigned ControlBytes16(const char* bytes) {
  const __m128i last_control = _mm_set1_epi8(0x1f);
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // x <= 1Fh exactly where max(x, 1Fh) is 1Fh.
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(chunk, last_control), last_control)));
}
#endif

// The position of the first byte below 20h (a control character), or `count` if none is:
// sixteen bytes at a time with SSE2 (every x86-64 has it), one at a time elsewhere.
std::size_t FirstControlByte(const char* bytes, std::size_t count) {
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

constexpr std::array<bool, 256> MakeSpecialBytes() {
  std::array<bool, 256> special{};
  special['\r'] = special['\n'] = special['\0'] = special[kEndOfText] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecialBytes();

bool IsSpecial(char c) { return kSpecial[static_cast<unsigned char>(c)]; }

// How many of the first `count` bytes are ordinary characters. The bytes that need a look of
// their own (CR, LF, NUL, Ctrl-Z) are all below 20h, and so are few others.
std::size_t OrdinaryRun(const char* bytes, std::size_t count) {
  std::size_t i = FirstControlByte(bytes, count);
  while (i < count && !IsSpecial(bytes[i])) {
    ++i;  // a tab or another control character: ordinary
    i += FirstControlByte(bytes + i, count - i);
  }
  return i;
}

}  // namespace

bool TextLineReader::AtEndOfInput() {
  if (ended_) return true;
  if (nul_left_) return false;
  const std::string_view next = input_.Peek();
  return next.empty() || next.front() == kEndOfText;
}

void TextLineReader::SkipLineFeedAfterReturn() {
  // NUL bytes between the carriage return and a line feed are dropped like any NUL; when no
  // line feed follows them, they still count as input left to read.
  bool dropped_nul = false;
  for (std::string_view next = input_.Peek(); !next.empty(); next = input_.Peek()) {
    if (next.front() == '\0') {
      input_.Consume(1);
      dropped_nul = true;
      continue;
    }
    if (next.front() == '\n') {
      input_.Consume(1);
      dropped_nul = false;
    }
    break;
  }
  nul_left_ = dropped_nul;
}

std::size_t TextLineReader::ReadTextLine(char* area, std::size_t width) {
  if (AtEndOfInput()) RaiseError(error::kInputPastEnd);
  nul_left_ = false;
  // Most lines are ordinary characters ended by CR LF, all in the buffer: taken in one go.
  const std::string_view buffered = input_.Peek();
  const std::size_t run = OrdinaryRun(buffered.data(), buffered.size());
  if (run + 1 < buffered.size() && buffered[run] == '\r' && buffered[run + 1] == '\n') {
    const std::size_t kept = run < width ? run : width;
    std::memcpy(area, buffered.data(), kept);
    input_.Consume(run + 2);
    line_length_ = run;
    return kept;
  }
  return ReadAnyLine(area, width);
}

std::size_t TextLineReader::ReadAnyLine(char* area, std::size_t width) {
  std::size_t kept = 0;
  line_length_ = 0;
  auto keep = [&](const char* bytes, std::size_t count) {
    const std::size_t room = width - kept;
    const std::size_t taken = count < room ? count : room;
    std::memcpy(area + kept, bytes, taken);
    kept += taken;
    line_length_ += count;
  };
  // A carriage return right after a line feed of the line is a character, not its end.
  bool after_line_feed = false;
  for (std::string_view chunk = input_.Peek(); !chunk.empty(); chunk = input_.Peek()) {
    std::size_t i = 0;
    while (i < chunk.size()) {
      const std::size_t run_start = i;
      i += OrdinaryRun(chunk.data() + i, chunk.size() - i);
      if (i > run_start) {
        keep(chunk.data() + run_start, i - run_start);
        after_line_feed = false;
        continue;
      }
      const char c = chunk[i++];
      if (c == '\n' || (c == '\r' && after_line_feed)) {
        keep(&c, 1);
        after_line_feed = c == '\n';
      } else if (c == '\r') {
        input_.Consume(i);
        SkipLineFeedAfterReturn();
        return kept;
      } else if (c == kEndOfText) {
        input_.Consume(i);
        ended_ = true;
        return kept;
      } else {
        // NUL: dropped, but it stands between a line feed and a carriage return after it.
        after_line_feed = false;
      }
    }
    input_.Consume(i);
  }
  return kept;  // the end of the file ends the line
}

}  // namespace vorn
