#include "text/columns.h"

#include <array>
#include <cstddef>

#include "platform/ascii_case.h"

namespace vorn {

namespace {

// What the rule passes over in a name: the blanks and the line breaks among them (a header's
// quoted name over two lines), "_" and "-".
constexpr bool PassedOverInName(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '_' || c == '-';
}

// A name of the table below, folded, and longer than any: a longer name names no column.
constexpr std::size_t kLongestFolded = 24;

struct FoldedText {
  std::array<char, kLongestFolded> bytes{};
  std::size_t size = 0;
  constexpr std::string_view view() const noexcept { return {bytes.data(), size}; }
};

// `name` folded, when it is no longer than kLongestFolded.
constexpr std::optional<FoldedText> Fold(std::string_view name) noexcept {
  FoldedText folded;
  for (const char c : name) {
    if (PassedOverInName(c)) continue;
    if (folded.size == kLongestFolded) return std::nullopt;
    folded.bytes[folded.size++] = AsciiLower(c);
  }
  return folded;
}

struct ColumnName {
  Column column;
  std::string_view name;  // as the documents show it
};

// Every name a column goes by: its own, the label the report gives it, and the few names
// other lists commonly give it. Only names that could mean no other field: "Name" (the
// board's or the sysop's?) and "Number" are none, nor is "Date" (which one?).
constexpr std::array<ColumnName, 19> kColumnNamesAndLabels{{
    {Column::kPhone, "phone"},
    {Column::kPhone, "Phone Number"},
    {Column::kSystem, "system"},
    {Column::kSystem, "System Name"},
    {Column::kSystem, "BBS Name"},
    {Column::kSysop, "sysop"},
    {Column::kSysop, "Sysop Name"},
    {Column::kDescription, "description"},
    {Column::kSpeed, "speed"},
    {Column::kSpeed, "Max Modem Speed"},
    {Column::kSpeed, "Modem Speed"},
    {Column::kSpeed, "Baud"},
    {Column::kSoftware, "software"},
    {Column::kSoftware, "BBS Software"},
    {Column::kFirstRecorded, "first_recorded"},
    {Column::kFirstRecorded, "First date recorded"},
    {Column::kLastEdited, "last_edited"},
    {Column::kLastEdited, "Last date edited"},
    {Column::kAddedBy, "added_by"},  // the report's "Added by" too
}};

struct FoldedColumnName {
  Column column;
  FoldedText folded;
};

constexpr auto kFoldedNames = [] {
  std::array<FoldedColumnName, kColumnNamesAndLabels.size()> folded{};
  for (std::size_t i = 0; i < folded.size(); ++i) {
    folded[i] = {kColumnNamesAndLabels[i].column, *Fold(kColumnNamesAndLabels[i].name)};
  }
  return folded;
}();

// No two names of the table fold alike, and each column goes first by its own name.
static_assert([] {
  for (std::size_t i = 0; i < kFoldedNames.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (kFoldedNames[i].folded.view() == kFoldedNames[j].folded.view()) return false;
    }
  }
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    bool found = false;
    for (const ColumnName& name : kColumnNamesAndLabels) {
      found = found || (name.column == Column(c) && name.name == kColumnNames[c]);
    }
    if (!found) return false;
  }
  return true;
}());

}  // namespace

std::optional<Column> ColumnNamed(std::string_view name) noexcept {
  // The names as the writers write them first, as they stand, for they are most.
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (name == kColumnNames[i]) return static_cast<Column>(i);
  }
  const std::optional<FoldedText> folded = Fold(name);
  if (!folded) return std::nullopt;
  for (const FoldedColumnName& each : kFoldedNames) {
    if (each.folded.view() == folded->view()) return each.column;
  }
  return std::nullopt;
}

bool NamedAs(std::string_view name, std::string_view lower_case_name) noexcept {
  if (name == lower_case_name) return true;
  // Most names that are not it differ in their first letter: one look.
  const std::size_t first = name.find_first_not_of(" \t\r\n_-");
  if (first == std::string_view::npos || lower_case_name.empty() ||
      AsciiLower(name[first]) != lower_case_name.front()) {
    return false;
  }
  const std::optional<FoldedText> folded = Fold(name);
  const std::optional<FoldedText> wanted = Fold(lower_case_name);
  return folded && wanted && folded->view() == wanted->view();
}

std::string FoldedName(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (!PassedOverInName(c)) folded += AsciiLower(c);
  }
  return folded;
}

bool IsSourceName(std::string_view name) noexcept {
  return NamedAs(name, "source") || NamedAs(name, "source_entry");
}

}  // namespace vorn
