#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vorn {

// Text in code page 437 written to a terminal, which would act on some of its bytes: an
// ESC in a field could set the window's title or clear the screen. The C0 controls and DEL
// are controls to any terminal, and 80h to 9Fh, letters in code page 437, are the C1
// controls to a terminal that takes eight-bit controls. Each is shown as "?", one column as
// the byte would have taken; every other byte stands. (In UTF-8 the code page table gives every
// control byte a glyph, and no such byte is left.)
inline constexpr std::array<char, 256> kShownOnTerminal = [] {
  std::array<char, 256> shown{};
  for (std::size_t byte = 0; byte < shown.size(); ++byte) {
    const bool control = byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
    shown[byte] = control ? '?' : static_cast<char>(byte);
  }
  return shown;
}();

// `cp437` as a terminal is to show it, at `out` (room for its size); gives the end.
inline char* PutShownOnTerminal(char* out, std::string_view cp437) noexcept {
  for (const char byte : cp437) *out++ = kShownOnTerminal[static_cast<unsigned char>(byte)];
  return out;
}

}  // namespace vorn
