#include "text/formula_guard.h"

#include <algorithm>
#include <string>

namespace vorn {

std::string GuardedTextsTold(std::uint64_t guarded) {
  const bool one = guarded == 1;
  return std::to_string(guarded)
      .append(one ? " text" : " texts")
      .append(
          " beginning with = + - or @ written after an apostrophe, so that no spreadsheet "
          "runs ")
      .append(one ? "it as a formula (--no-formula-guard writes it as it stands)"
                  : "them as formulas (--no-formula-guard writes them as they stand)");
}

bool StartsFormulaAfterApostrophes(std::string_view text) noexcept {
  const std::size_t first = text.find_first_not_of('\'');
  return first != std::string_view::npos && StartsFormula(text[first]);
}

std::string_view GuardedFieldStart::Pass(std::string_view piece, AreaFiller& filler) noexcept {
  if (piece.empty()) return piece;
  const std::size_t run = std::min(piece.find_first_not_of('\''), piece.size());
  // Nearly every field: no apostrophe, nothing to decide.
  if (apostrophes_ == 0 && run == 0) {
    deciding_ = false;
    return piece;
  }
  apostrophes_ += run;
  piece.remove_prefix(run);
  if (!piece.empty()) Decide(StartsFormula(piece.front()), filler);
  return piece;
}

void GuardedFieldStart::Decide(bool guarded, AreaFiller& filler) noexcept {
  deciding_ = false;
  for (std::size_t i = guarded ? 1 : 0; i < apostrophes_; ++i) filler.AppendCharacter('\'');
}

}  // namespace vorn
