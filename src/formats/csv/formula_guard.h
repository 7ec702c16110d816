#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "text/code_page.h"

namespace vorn {

// A spreadsheet takes a cell that begins with = + - or @ for a formula (and the common
// guard counts a tab and a CR with them). CSV writes such a text with one more apostrophe
// before it than it begins with, which a spreadsheet shows as the text, and reads one
// apostrophe off a field that begins with apostrophes and then such a byte: every text
// comes back as it was, and none is run. The bytes are those of code page 437: a tab is
// 09h whether it is written as its glyph or typed as itself.
inline constexpr bool StartsFormula(char byte) noexcept {
  return byte == '=' || byte == '+' || byte == '-' || byte == '@' || byte == '\t' || byte == '\r';
}

// The bytes a guarded text may begin with: an apostrophe, or one that starts a formula.
inline constexpr std::array<bool, 256> kMayBeGuarded = [] {
  std::array<bool, 256> may{};
  for (std::size_t byte = 0; byte < may.size(); ++byte) {
    may[byte] = byte == '\'' || StartsFormula(static_cast<char>(byte));
  }
  return may;
}();

// Whether `cp437` is written with one more apostrophe: it begins, after any apostrophes,
// with a byte that starts a formula. One look at its first byte for nearly every text.
inline bool NeedsFormulaGuard(std::string_view cp437) noexcept {
  if (cp437.empty() || !kMayBeGuarded[static_cast<unsigned char>(cp437.front())]) return false;
  const std::size_t first = cp437.find_first_not_of('\'');
  return first != std::string_view::npos && StartsFormula(cp437[first]);
}

// The text a field of code page 437 (or of ASCII, the same bytes) stands for: without its
// first apostrophe when it begins with apostrophes and then a byte that starts a formula.
inline std::string_view WithoutFormulaGuard(std::string_view field) noexcept {
  if (field.empty() || field.front() != '\'') return field;
  const std::size_t first = field.find_first_not_of('\'');
  return first != std::string_view::npos && StartsFormula(field[first]) ? field.substr(1) : field;
}

// The same for a field read in pieces of UTF-8 on their way to its filler: the apostrophes
// it begins with are held back until the character after them says whether one of them is
// the guard's (that character may be the glyph of a tab or a CR, three bytes, split between
// pieces).
class GuardedFieldStart {
 public:
  // A field begins: its start is undecided.
  void Begin() noexcept {
    deciding_ = true;
    apostrophes_ = 0;
    held_ = 0;
  }
  bool deciding() const noexcept { return deciding_; }
  // Passes on what of `piece` was held back once its start is decided, and gives the rest
  // of the piece, for the filler as it is.
  std::string_view Pass(std::string_view piece, AreaFiller& filler) noexcept;
  // The field ended undecided: what was held back goes on as it is.
  void End(AreaFiller& filler) noexcept;

 private:
  void Decide(bool guarded, AreaFiller& filler) noexcept;

  bool deciding_ = false;
  std::size_t apostrophes_ = 0;
  // The bytes of the first character after the apostrophes, as far as they came.
  std::array<char, kLongestGlyph> held_bytes_{};
  std::size_t held_ = 0;
};

}  // namespace vorn
