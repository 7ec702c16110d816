#include "convert/text_line_reader.h"

#include <array>
#include <bit>
#include <cstdint>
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

std::uint64_t Load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// How many of the first `count` bytes are ordinary characters. The bytes that need a look of
// their own (CR, LF, NUL, Ctrl-Z) are all below 20h, and so are few others: eight bytes at a
// time are passed over when none of them is below 20h.
std::size_t OrdinaryRun(const char* bytes, std::size_t count) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= count) {
      const std::uint64_t word = Load64(bytes + i);
      const std::uint64_t below_blank = (word - 0x20 * kEveryByte) & ~word & (0x80 * kEveryByte);
      if (below_blank == 0) {
        i += 8;
        continue;
      }
      // The lowest flagged byte is exactly the first one below 20h.
      i += static_cast<std::size_t>(std::countr_zero(below_blank)) / 8;
      if (IsSpecial(bytes[i])) return i;
      ++i;  // a tab or another control character: ordinary
    }
  }
  while (i < count && !IsSpecial(bytes[i])) ++i;
  return i;
}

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
  // Most lines are ordinary characters ended by CR LF, all in the buffer: taken in one go.
  const std::string_view buffered = input_.Peek();
  const std::size_t run = OrdinaryRun(buffered.data(), buffered.size());
  if (run + 1 < buffered.size() && buffered[run] == '\r' && buffered[run + 1] == '\n') {
    const std::size_t kept = run < width ? run : width;
    std::memcpy(area, buffered.data(), kept);
    input_.Consume(run + 2);
    return kept;
  }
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
      i += OrdinaryRun(chunk.data() + i, chunk.size() - i);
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
  std::size_t length = text.size();
  if constexpr (std::endian::native == std::endian::little) {
    // Eight characters at a time from the end: the highest byte that differs from a blank
    // is the last character that is not one.
    for (; length >= 8; length -= 8) {
      const std::uint64_t differs = Load64(text.data() + length - 8) ^ (' ' * kEveryByte);
      if (differs == 0) continue;
      const std::uint64_t low7 = 0x7f * kEveryByte;
      const std::uint64_t nonzero_bytes = (((differs & low7) + low7) | differs) & ~low7;
      return length - 8 + static_cast<std::size_t>(63 - std::countl_zero(nonzero_bytes)) / 8 + 1;
    }
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

}  // namespace vorn
