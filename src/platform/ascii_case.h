#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

// The program's one case fold: ASCII letters only, whatever the locale, as the old system
// knew case. It stands here, in the lowest room, so that names on the disk, switches,
// options, format names, extensions and column names all fold alike.

constexpr char AsciiUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view ending) noexcept {
  return text.size() >= ending.size() &&
         EqualIgnoringAsciiCase(text.substr(text.size() - ending.size()), ending);
}

}  // namespace vorn
