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

std::optional<NamedPart> PartNamed(std::string_view name) noexcept {
  if (const std::optional<Column> column = ColumnNamed(name)) {
    return NamedPart{*column, ColumnPart::kValue};
  }
  // areas.FIELD.length, areas.FIELD.area: three names parted by dots.
  const std::size_t first_dot = name.find('.');
  const std::size_t last_dot = name.rfind('.');
  if (first_dot == std::string_view::npos || first_dot == last_dot ||
      !NamedAs(name.substr(0, first_dot), "areas")) {
    return std::nullopt;
  }
  const std::optional<Column> column =
      ColumnNamed(name.substr(first_dot + 1, last_dot - first_dot - 1));
  if (!column || IsDate(*column)) return std::nullopt;
  const std::string_view part = name.substr(last_dot + 1);
  if (NamedAs(part, "length")) return NamedPart{*column, ColumnPart::kLength};
  if (NamedAs(part, "area")) return NamedPart{*column, ColumnPart::kArea};
  return std::nullopt;
}

std::string NameOf(NamedPart part) {
  std::string name(part.part == ColumnPart::kValue ? "" : "areas.");
  name.append(NameOf(part.column));
  if (part.part == ColumnPart::kLength) name.append(".length");
  if (part.part == ColumnPart::kArea) name.append(".area");
  return name;
}

CsvHeader::Name CsvHeader::Add(KeptName name) {
  const std::uint64_t index = columns_.count++;
  const std::optional<NamedPart> named = name.too_long ? std::nullopt : PartNamed(name.kept);
  names_written_.push_back({std::string(name.kept), name.too_long, named.has_value()});
  if (!named) {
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
  last_part_ = *named;
  for (std::size_t i = 0; i < columns_.known_count; ++i) {
    if (columns_.known[i].column == named->column && columns_.known[i].part == named->part) {
      earlier_name_ = written_[i];
      return Name::kTwice;
    }
  }
  written_[columns_.known_count].assign(name.kept);
  columns_.known[columns_.known_count++] = {index, named->column, named->part};
  columns_.has_areas = columns_.has_areas || named->part != ColumnPart::kValue;
  return Name::kColumn;
}

bool CsvHeader::IsName(KeptName name) const {
  if (name.too_long) return false;
  if (PartNamed(name.kept)) return true;
  const std::string folded = FoldedName(name.kept);
  if (folded.empty()) return passed_over_empty_;
  return std::find(passed_over_.begin(), passed_over_.end(), folded) != passed_over_.end();
}

bool CsvHeader::IsAgain(const CsvHeader& again, const RowOfNames& row, bool anew) const noexcept {
  const CsvColumns& named = again.columns();
  if (row.named_twice || named.known_count == 0) return false;
  const bool all_names = row.names == named.count;
  if (anew) return all_names || (!row.empty_field && 2 * row.names >= named.count);
  if (!all_names || named.known_count != columns_.known_count) return false;
  // The same fields, in any places: each of the row's is one of the header's.
  return std::all_of(named.known.begin(), named.known.begin() + named.known_count,
                     [this](const CsvColumns::Known& known) {
                       const auto begin = columns_.known.begin();
                       return std::any_of(begin, begin + columns_.known_count,
                                          [&known](const CsvColumns::Known& own) {
                                            return own.column == known.column &&
                                                   own.part == known.part;
                                          });
                     });
}

}  // namespace vorn
