#include "formats/csv/formula_guard.h"

#include <algorithm>

namespace vorn {

namespace {

// How the bytes that start a formula are spelled in UTF-8: each as itself, and a tab and a
// CR as their glyphs too.
constexpr std::array<std::string_view, 8> kFormulaSpellings{
    "=",
    "+",
    "-",
    "@",
    "\t",
    "\r",
    std::string_view(kUtf8Glyphs['\t'].bytes.data(), kUtf8Glyphs['\t'].length),
    std::string_view(kUtf8Glyphs['\r'].bytes.data(), kUtf8Glyphs['\r'].length),
};

enum class Spelling { kFormula, kBeginning, kOther };

// What the first bytes of a character, as far as they came, spell.
Spelling SpellingOf(std::string_view bytes) noexcept {
  Spelling found = Spelling::kOther;
  for (const std::string_view spelling : kFormulaSpellings) {
    if (spelling == bytes) return Spelling::kFormula;
    if (spelling.starts_with(bytes)) found = Spelling::kBeginning;
  }
  return found;
}

}  // namespace

std::string_view GuardedFieldStart::Pass(std::string_view piece, AreaFiller& filler) noexcept {
  if (piece.empty()) return piece;
  if (held_ == 0) {
    const std::size_t run = std::min(piece.find_first_not_of('\''), piece.size());
    // Nearly every field: no apostrophe, nothing to decide.
    if (apostrophes_ == 0 && run == 0) {
      deciding_ = false;
      return piece;
    }
    apostrophes_ += run;
    piece.remove_prefix(run);
  }
  while (deciding_ && !piece.empty()) {
    held_bytes_[held_++] = piece.front();
    piece.remove_prefix(1);
    const Spelling spelling = SpellingOf({held_bytes_.data(), held_});
    if (spelling != Spelling::kBeginning) Decide(spelling == Spelling::kFormula, filler);
  }
  return piece;
}

void GuardedFieldStart::End(AreaFiller& filler) noexcept {
  if (deciding_) Decide(false, filler);
}

void GuardedFieldStart::Decide(bool guarded, AreaFiller& filler) noexcept {
  deciding_ = false;
  for (std::size_t i = guarded ? 1 : 0; i < apostrophes_; ++i) filler.AppendCharacter('\'');
  filler.Append({held_bytes_.data(), held_});
}

}  // namespace vorn
