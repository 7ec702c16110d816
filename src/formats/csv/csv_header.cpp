#include "formats/csv/csv_header.h"

#include <algorithm>

#include "platform/ascii_case.h"

namespace vorn {

KeptName KeepName(std::string_view field) noexcept {
  field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
  if (field.size() <= kBytesShown) return {field, false};
  return {field.substr(0, kBytesShown),
          field.find_first_not_of(' ', kBytesShown) != std::string_view::npos};
}

void NameInPieces::Append(std::string_view piece) {
  // Blanks before a name do not count against the length kept of it, nor blanks after it;
  // anything else beyond what a message shows makes it longer than any column's.
  if (name_.empty()) piece.remove_prefix(std::min(piece.find_first_not_of(' '), piece.size()));
  const std::size_t room = kBytesShown - std::min(name_.size(), kBytesShown);
  name_.append(piece.substr(0, room));
  too_long_ =
      too_long_ || (piece.size() > room && piece.find_first_not_of(' ', room) != std::string::npos);
}

CsvHeader::Name CsvHeader::Add(KeptName name) {
  const std::uint64_t index = columns_.count++;
  const std::optional<Column> column = name.too_long ? std::nullopt : ColumnNamed(name.kept);
  if (!column) {
    if (name.too_long) return Name::kPassedOver;
    const std::string folded = FoldedName(name.kept);
    if (folded.empty()) {
      passed_over_empty_ = true;
    } else if (passed_over_.size() < kNamesRemembered &&
               std::find(passed_over_.begin(), passed_over_.end(), folded) == passed_over_.end()) {
      // A field may spell it in either case, and begin with what the comparison passes over.
      may_begin_[static_cast<unsigned char>(folded[0])] = true;
      may_begin_[static_cast<unsigned char>(AsciiUpper(folded[0]))] = true;
      passed_over_.push_back(folded);
    }
    return Name::kPassedOver;
  }
  last_column_ = *column;
  for (std::size_t i = 0; i < columns_.known_count; ++i) {
    if (columns_.known[i].column == *column) return Name::kTwice;
  }
  columns_.known[columns_.known_count++] = {index, *column};
  return Name::kColumn;
}

bool CsvHeader::IsName(KeptName name) const {
  if (name.too_long) return false;
  if (ColumnNamed(name.kept)) return true;
  const std::string folded = FoldedName(name.kept);
  if (folded.empty()) return passed_over_empty_;
  return std::find(passed_over_.begin(), passed_over_.end(), folded) != passed_over_.end();
}

bool CsvHeader::IsAgain(const CsvHeader& again, bool named_twice,
                        bool after_empty_line) const noexcept {
  const CsvColumns& row = again.columns();
  if (named_twice || row.known_count == 0) return false;
  if (after_empty_line) return true;
  if (row.count != columns_.count || row.known_count != columns_.known_count) return false;
  for (std::size_t k = 0; k < row.known_count; ++k) {
    if (row.known[k].index != columns_.known[k].index ||
        row.known[k].column != columns_.known[k].column) {
      return false;
    }
  }
  return true;
}

}  // namespace vorn
