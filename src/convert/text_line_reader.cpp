#include "convert/text_line_reader.h"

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

}  // namespace

bool TextLineReader::AtEndOfInput() {
  if (ended_) return true;
  const std::string_view next = input_.Peek();
  return next.empty() || next.front() == kEndOfText;
}

void TextLineReader::SkipLineFeedAfterReturn() {
  for (std::string_view next = input_.Peek(); !next.empty(); next = input_.Peek()) {
    if (next.front() == '\0') {
      input_.Consume(1);
      continue;
    }
    if (next.front() == '\n') input_.Consume(1);
    return;
  }
}

std::size_t TextLineReader::ReadTextLine(char* area, std::size_t width) {
  if (AtEndOfInput()) RaiseError(error::kInputPastEnd);
  std::size_t kept = 0;
  auto keep = [&](const char* bytes, std::size_t count) {
    const std::size_t room = width - kept;
    const std::size_t taken = count < room ? count : room;
    std::memcpy(area + kept, bytes, taken);
    kept += taken;
  };
  // A carriage return right after a line feed of the line is a character, not its end.
  bool after_line_feed = false;
  for (std::string_view chunk = input_.Peek(); !chunk.empty(); chunk = input_.Peek()) {
    std::size_t i = 0;
    while (i < chunk.size()) {
      const std::size_t run_start = i;
      while (i < chunk.size() && !IsSpecial(chunk[i])) ++i;
      if (i > run_start) {
        keep(chunk.data() + run_start, i - run_start);
        after_line_feed = false;
        continue;
      }
      const char c = chunk[i++];
      if (c == '\n') {
        keep(&c, 1);
        after_line_feed = true;
      } else if (c == '\r' && after_line_feed) {
        keep(&c, 1);
        after_line_feed = false;
      } else if (c == '\r') {
        input_.Consume(i);
        SkipLineFeedAfterReturn();
        return kept;
      } else if (c == kEndOfText) {
        input_.Consume(i);
        ended_ = true;
        return kept;
      }
      // NUL: dropped.
    }
    input_.Consume(i);
  }
  return kept;
}

std::size_t TrimmedLength(std::string_view text) noexcept {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace vorn
