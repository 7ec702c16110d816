#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace vorn {

// The key `phone_digits`: the number a phone text dials, so that one board written many ways
// is one board. Its digits in their order, whatever stands between them; letters counted as
// the digits of a telephone's keypad (ABC 2, DEF 3, ... WXYZ 9, of either case) when the
// text holds a digit too (1-800-BBS-HOME is 1-800-227-4663, but "unlisted" dials nothing);
// and of an eleven-digit number that begins with 1, the North American trunk prefix, the
// 1 dropped: 1-372-555-5423, +1 372 555 5423 and (372) 555 5423 are one number.
//
// A text without a digit has no key: it is no number at all (empty, "unlisted", "telnet
// host"), and two such are not the same board any more than two NULLs of an SQL column are
// the same value.
//
// A text with a digit that names a host dials no number either: it holds "@" or "://",
// begins with the word telnet, or has a letter beside a dot (telnet bat.org:23,
// bbs.example.com:23). Its letters are a name, not a keypad's, and its digits a port or an
// address (telnet bat.org:23 and telnet cat.org:23 share "23", and their letters dial
// alike): its key is the text itself, ASCII letters folded to lower case and blanks
// dropped, which never equals a number's key (it holds more than digits).
//
// PhoneDigitsOf, below, writes the key to `digits` (room for `text.size()` bytes, and what
// follows the key in that room overwritten) and gives how many: none for a text that has no
// key. It is in line: the key of every entry of a list is made so.

namespace phone_digits_detail {

// The digit each byte dials: itself for a digit, its key's for an ASCII letter, 0 for any
// other byte.
inline constexpr std::array<char, 256> kDialed = [] {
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

inline constexpr std::size_t kTrunkNumberLength = 11;

inline constexpr bool IsAsciiLetter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline constexpr char FoldedAscii(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool NamesAHost(std::string_view text) noexcept {
  if (text.find('@') != std::string_view::npos) return true;
  if (text.find("://") != std::string_view::npos) return true;
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  constexpr std::string_view kTelnet = "telnet";
  if (text.size() - first >= kTelnet.size()) {
    bool telnet = true;
    for (std::size_t i = 0; i < kTelnet.size() && telnet; ++i) {
      telnet = FoldedAscii(text[first + i]) == kTelnet[i];
    }
    if (telnet) return true;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '.') continue;
    if ((i > 0 && IsAsciiLetter(text[i - 1])) ||
        (i + 1 < text.size() && IsAsciiLetter(text[i + 1]))) {
      return true;
    }
  }
  return false;
}

// A host's key: its text, ASCII letters folded, blanks dropped.
inline std::size_t HostKeyOf(std::string_view text, char* key) noexcept {
  std::size_t count = 0;
  for (const char c : text) {
    if (c != ' ') key[count++] = FoldedAscii(c);
  }
  return count;
}

}  // namespace phone_digits_detail

inline std::size_t PhoneDigitsOf(std::string_view text, char* digits) noexcept {
  std::size_t count = 0;
  bool any_digit = false;
  // Without a branch a byte: each dialed digit is stored where the next goes, and counted
  // only when it is one (a byte that dials nothing is written over by the next).
  for (const char c : text) {
    const char digit = phone_digits_detail::kDialed[static_cast<unsigned char>(c)];
    digits[count] = digit;
    count += digit != 0 ? 1 : 0;
    any_digit = any_digit || (digit != 0 && digit == c);
  }
  if (!any_digit) return 0;
  if (phone_digits_detail::NamesAHost(text)) return phone_digits_detail::HostKeyOf(text, digits);
  // A move of known size, made in line.
  constexpr std::size_t kTrunk = phone_digits_detail::kTrunkNumberLength;
  if (count == kTrunk && digits[0] == '1') {
    std::memmove(digits, digits + 1, kTrunk - 1);
    return kTrunk - 1;
  }
  return count;
}

}  // namespace vorn
