#include "formats/raw/text_line_reader.h"

#include <array>
#include <cstring>

#include "platform/numbered_error.h"

namespace vorn {

namespace {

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

bool TextLineReader::MoreAfterEndOfText() {
  if (!ended_) {
    const std::string_view next = input_.Peek();
    if (next.empty() || next.front() != kEndOfText) return false;
    input_.Consume(1);
    ended_ = true;
  }
  if (input_.is_regular()) return input_.consumed() < input_.length();
  return input_.buffered() > 0;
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
