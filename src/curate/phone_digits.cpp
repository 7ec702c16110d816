#include "curate/phone_digits.h"

#include <array>
#include <cstring>

namespace vorn {

namespace {

// The digit each byte dials: itself for a digit, its key's for an ASCII letter, 0 for any
// other byte.
constexpr std::array<char, 256> kDialed = [] {
  std::array<char, 256> dialed{};
  for (char c = '0'; c <= '9'; ++c) dialed[static_cast<unsigned char>(c)] = c;
  constexpr std::string_view kKeys[] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
  for (std::size_t k = 0; k < std::size(kKeys); ++k) {
    for (const char letter : kKeys[k]) {
      const char digit = static_cast<char>('2' + k);
      dialed[static_cast<unsigned char>(letter)] = digit;
      dialed[static_cast<unsigned char>(letter - 'A' + 'a')] = digit;
    }
  }
  return dialed;
}();

constexpr std::size_t kTrunkNumberLength = 11;

}  // namespace

std::size_t PhoneDigitsOf(std::string_view text, char* digits) noexcept {
  std::size_t count = 0;
  bool any_digit = false;
  for (const char c : text) {
    const char dialed = kDialed[static_cast<unsigned char>(c)];
    if (dialed == 0) continue;
    any_digit = any_digit || dialed == c;
    digits[count++] = dialed;
  }
  if (!any_digit) return 0;
  if (count == kTrunkNumberLength && digits[0] == '1') {
    std::memmove(digits, digits + 1, --count);
  }
  return count;
}

}  // namespace vorn
