#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace vorn {

// A spreadsheet takes a cell that begins with = + - or @ for a formula. CSV and TSV write a
// text whose first character, after any apostrophes, is one of them with one more apostrophe
// before it, which a spreadsheet shows as the text, and read one apostrophe off a field
// that begins with apostrophes and then one of them, and off no other: every text comes
// back as it was, and none is run. What is judged is the character written: the four and
// the apostrophe are ASCII, the same byte in code page 437 and in UTF-8, and every control
// byte of a field is written as its glyph (a tab as ○, a CR as ♪), which no spreadsheet
// runs, so such a text needs no apostrophe, and a field of another tool's that begins with
// apostrophes and then a tab typed as itself keeps them all.
inline constexpr bool StartsFormula(char byte) noexcept {
  return byte == '=' || byte == '+' || byte == '-' || byte == '@';
}

// The bytes a guarded text may begin with: an apostrophe, or one that starts a formula.
inline constexpr std::array<bool, 256> kMayBeGuarded = [] {
  std::array<bool, 256> may{};
  for (std::size_t byte = 0; byte < may.size(); ++byte) {
    may[byte] = byte == '\'' || StartsFormula(static_cast<char>(byte));
  }
  return may;
}();

// Whether a text that begins with apostrophes starts a formula after them (out of line:
// seldom asked, it leaves the looks below small enough to be inlined).
bool StartsFormulaAfterApostrophes(std::string_view text) noexcept;

// Whether `text` (code page 437, or UTF-8: the same) is written with one more apostrophe.
// One look at its first byte for nearly every text.
inline bool NeedsFormulaGuard(std::string_view text) noexcept {
  if (text.empty() || !kMayBeGuarded[static_cast<unsigned char>(text.front())]) return false;
  return StartsFormula(text.front()) || StartsFormulaAfterApostrophes(text);
}

// What the user hears of the texts a run wrote with the guard's apostrophe, `guarded` of
// them (one or more): a tool other than a spreadsheet keeps the apostrophe.
std::string GuardedTextsTold(std::uint64_t guarded);

// The text a field stands for: without its first apostrophe when the writer put it there.
inline std::string_view WithoutFormulaGuard(std::string_view field) noexcept {
  if (field.empty() || field.front() != '\'') return field;
  return StartsFormulaAfterApostrophes(field) ? field.substr(1) : field;
}

// The same for a field read in pieces on their way to its filler: the apostrophes it begins
// with are held back until the byte after them says whether one of them is the guard's.
class GuardedFieldStart {
 public:
  // A field begins: its start is undecided.
  void Begin() noexcept {
    deciding_ = true;
    apostrophes_ = 0;
  }
  bool deciding() const noexcept { return deciding_; }
  // Passes on what of `piece` was held back once its start is decided, and gives the rest
  // of the piece, for the filler as it is.
  std::string_view Pass(std::string_view piece, AreaFiller& filler) noexcept;
  // The field ended undecided: what was held back goes on as it is.
  void End(AreaFiller& filler) noexcept {
    if (deciding_) Decide(false, filler);
  }

 private:
  void Decide(bool guarded, AreaFiller& filler) noexcept;

  bool deciding_ = false;
  std::size_t apostrophes_ = 0;
};

}  // namespace vorn
