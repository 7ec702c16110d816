// CSV as the model reads it: split into rows and fields a byte at a time, the header matched
// to the columns, and each row made into an entry with what it tells of.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listfile/entry_stream.h"
#include "platform/numbered_error.h"
#include "text/entry_builder.h"
#include "text_entry_model.h"

namespace vorn::fuzzing {

struct CsvField {
  std::string bytes;
  bool unterminated = false;  // the input ended inside its quotes
};
struct CsvRow : std::vector<CsvField> {
  bool after_empty_line = false;  // a line with nothing on it came right before it
};

// RFC 4180, a byte at a time: rows end in LF, CR LF or CR, and a line with nothing on it is
// no row; a field that starts with a quote runs to the quote that closes it (two quotes in
// it are one), and whatever follows that up to the next separator or line end is taken as it
// stands. A UTF-8 byte order mark at the start is no part of the text.
// A Ctrl-Z where a row after the first would start ends the input; `after_end` gets how many
// bytes follow it.
inline std::vector<CsvRow> SplitCsv(std::string_view in, char separator, bool at_start = true,
                                    std::size_t* after_end = nullptr) {
  std::vector<CsvRow> rows;
  std::size_t i = at_start && in.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    const std::size_t row_end = i;
    while (i < in.size() && (in[i] == '\r' || in[i] == '\n')) ++i;
    if (i == in.size()) return rows;
    if (!rows.empty() && in[i] == '\x1A') {
      if (after_end != nullptr) *after_end = in.size() - i - 1;
      return rows;
    }
    CsvRow& row = rows.emplace_back();
    row.after_empty_line = i > row_end;
    for (;;) {
      CsvField& field = row.emplace_back();
      if (i < in.size() && in[i] == '"') {
        ++i;
        for (;;) {
          if (i == in.size()) {
            field.unterminated = true;
            return rows;
          }
          if (in[i] == '"') {
            if (i + 1 < in.size() && in[i + 1] == '"') {
              field.bytes.push_back('"');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field.bytes.push_back(in[i++]);
        }
      }
      while (i < in.size() && in[i] != separator && in[i] != '\r' && in[i] != '\n') {
        field.bytes.push_back(in[i++]);
      }
      if (i == in.size()) return rows;
      if (in[i] == separator) {
        ++i;
        continue;
      }
      i += in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n' ? 2 : 1;
      break;
    }
  }
}

// A name as the readers compare it: ASCII case, blanks, tabs, "_" and "-" passed over.
inline std::string ModelFolded(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-') continue;
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return folded;
}

// The column a name names: each goes by its own name, its label in the report, and a few
// names other lists give it.
inline std::optional<std::size_t> ModelColumnNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, std::size_t> kNames[] = {
      {"phone", 0},      {"phonenumber", 0},    {"system", 1},        {"systemname", 1},
      {"bbsname", 1},    {"sysop", 2},          {"sysopname", 2},     {"description", 3},
      {"speed", 4},      {"maxmodemspeed", 4},  {"modemspeed", 4},    {"baud", 4},
      {"software", 5},   {"bbssoftware", 5},    {"firstrecorded", 6}, {"firstdaterecorded", 6},
      {"lastedited", 7}, {"lastdateedited", 7}, {"addedby", 8}};
  const std::string folded = ModelFolded(name);
  for (const auto& [each, column] : kNames) {
    if (each == folded) return column;
  }
  return std::nullopt;
}

// A header's name as the reader keeps it: without the blanks before it, 260 bytes of it (as
// far as a message shows it); longer, with more than blanks after them, it is none.
inline std::optional<std::string> ModelKeptName(std::string_view field) {
  field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
  if (field.size() > 260 && field.find_first_not_of(' ', 260) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(field.substr(0, 260));
}

// A header: each column's field, if it names one, and the names it passed over (the first
// 64 of them, folded).
struct ModelHeader {
  std::vector<std::optional<std::size_t>> columns;
  std::vector<std::string> passed_over;
  bool passed_over_empty = false;  // a name of nothing but what the comparison passes over
  bool twice = false;              // some field named twice

  void Add(std::string_view field) {
    const std::optional<std::string> name = ModelKeptName(field);
    const std::optional<std::size_t> column = name ? ModelColumnNamed(*name) : std::nullopt;
    twice = twice || (column && std::find(columns.begin(), columns.end(), column) != columns.end());
    columns.push_back(column);
    if (!name || column) return;
    const std::string folded = ModelFolded(*name);
    if (folded.empty()) {
      passed_over_empty = true;
    } else if (passed_over.size() < 64 &&
               std::find(passed_over.begin(), passed_over.end(), folded) == passed_over.end()) {
      passed_over.push_back(folded);
    }
  }
  // A field of a later row that is a name: of a field, or one this header passed over.
  bool IsName(std::string_view field) const {
    const std::optional<std::string> name = ModelKeptName(field);
    if (!name) return false;
    if (ModelColumnNamed(*name)) return true;
    const std::string folded = ModelFolded(*name);
    return folded.empty()
               ? passed_over_empty
               : std::find(passed_over.begin(), passed_over.end(), folded) != passed_over.end();
  }
  bool NamesSome() const {
    return std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.has_value(); });
  }
};

// A name of the columns --source writes beside the fields: the program's own, passed over
// without a word.
inline bool ModelIsSourceName(std::string_view field) {
  const std::optional<std::string> name = ModelKeptName(field);
  if (!name) return false;
  const std::string folded = ModelFolded(*name);
  return folded == "source" || folded == "sourceentry";
}

// The separator: of comma, semicolon and tab, the one whose fields of the first line (that
// line alone, its quotes read as in a row) name the most columns; comma when none does or on
// a tie.
inline char ModelSeparator(std::string_view in) {
  if (in.starts_with("\xEF\xBB\xBF")) in.remove_prefix(3);
  const std::size_t start = std::min(in.find_first_not_of("\r\n"), in.size());
  const std::string_view line = in.substr(start, in.find_first_of("\r\n", start) - start);
  char separator = ',';
  std::size_t most = 0;
  for (const char candidate : {',', ';', '\t'}) {
    std::size_t named = 0;
    for (const CsvRow& row : SplitCsv(line, candidate, false)) {
      for (const CsvField& field : row) {
        if (ModelColumnNamed(field.bytes)) ++named;
      }
    }
    if (named > most) {
      separator = candidate;
      most = named;
    }
  }
  return separator;
}

// A first line "sep=" and one byte (not a quote), of either case, declares the separator; the
// rows are then read from the line after it.
inline std::optional<char> ModelDeclaredSeparator(std::string_view& in) {
  std::string_view rest = in.starts_with("\xEF\xBB\xBF") ? in.substr(3) : in;
  rest.remove_prefix(std::min(rest.find_first_not_of("\r\n"), rest.size()));
  const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
  if (line.size() != 5 || Folded(std::string(line.substr(0, 4))) != "sep=" || line[4] == '"') {
    return std::nullopt;
  }
  in = rest.substr(line.size());
  return line[4];
}

// The formula guard: a text of apostrophes and then = + - or @ stands for itself with one
// apostrophe fewer (all five are ASCII, the same byte read or written; a tab or a CR, typed
// as itself or as its glyph, starts no formula).
inline void TakeOffGuard(std::string& cp437) {
  const std::size_t first = cp437.find_first_not_of('\'');
  if (first != 0 && first != std::string::npos &&
      std::string_view("=+-@").find(cp437[first]) != std::string_view::npos) {
    cp437.erase(0, 1);
  }
}

// `formula_guard`: as the reader is made, with the guard or without it.
inline Outcome ModelCsv(std::string_view bytes, vorn::ImportStamp& stamp,
                        bool formula_guard = true) {
  Outcome outcome;
  const std::optional<char> declared = ModelDeclaredSeparator(bytes);
  std::size_t after_end = 0;
  const std::vector<CsvRow> rows =
      SplitCsv(bytes, declared.value_or(ModelSeparator(bytes)), true, &after_end);
  if (rows.empty()) return outcome;
  ModelHeader header;
  for (const CsvField& name : rows[0]) {
    if (name.unterminated) {
      outcome.failure = vorn::error::kInputPastEnd;
      return outcome;
    }
    header.Add(name.bytes);
    if (header.twice) {
      outcome.failure = vorn::error::kBadFileMode;
      return outcome;
    }
    if (!header.columns.back() && !ModelIsSourceName(name.bytes)) {
      outcome.told.push_back({Loss::kIgnoredColumn, 0, ""});
    }
  }
  if (!header.NamesSome()) {
    outcome.failure = vorn::error::kBadFileMode;  // a header that names no field
    return outcome;
  }
  std::uint64_t number = 0;  // of the entry
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // A row whose fields are all names is a header again when it names some field, none
    // twice, and follows an empty line or names the fields in the header's places; nothing
    // of reading it as an entry shows, nor when the input ends inside a quoted field after
    // fields that are all names.
    std::size_t names = 0;
    while (names < row.size() && !row[names].unterminated && header.IsName(row[names].bytes)) {
      ++names;
    }
    if (names + 1 == row.size() && row.back().unterminated) {
      outcome.failure = vorn::error::kInputPastEnd;
      return outcome;
    }
    if (names == row.size()) {
      ModelHeader again;
      for (const CsvField& name : row) again.Add(name.bytes);
      if (!again.twice && again.NamesSome() &&
          (row.after_empty_line || again.columns == header.columns)) {
        outcome.told.push_back({Loss::kHeaderAgain, 0, ""});
        header = again;
        continue;
      }
    }
    ++number;
    ModelEntry entry;
    // What the texts and dates lost is told once the row is read, in the order of the
    // columns.
    std::array<std::vector<Told>, kColumns.size()> texts_told;
    bool told_beyond = false;  // once a row, however many of its fields go beyond
    for (std::size_t f = 0; f < row.size(); ++f) {
      const CsvField& field = row[f];
      if (field.unterminated) {
        outcome.failure = vorn::error::kInputPastEnd;
        return outcome;
      }
      if (f >= header.columns.size()) {
        if (!field.bytes.empty() && !told_beyond) {
          told_beyond = true;
          outcome.told.push_back({Loss::kIgnoredColumn, number, ""});
        }
        continue;
      }
      if (!header.columns[f]) continue;
      const std::size_t column = *header.columns[f];
      if (IsDate(column)) {
        if (field.bytes.empty()) continue;  // the import's stamp
        const ModelDateValue date = ModelDate(field.bytes);
        outcome.failure = date.failure;
        if (outcome.failure != 0) return outcome;
        entry.Date(column, date.stamp);
        if (date.fraction) {
          texts_told[column].push_back(
              {Loss::kFractionOfSecond, number, std::string(kColumns[column].name)});
        }
      } else {
        ModelText text;
        text.Utf8(field.bytes);
        if (formula_guard) TakeOffGuard(text.bytes);
        ReadAsNumber(column, text);
        entry.Text(column, text.bytes);
        Tell(texts_told[column], number, column, text);
      }
    }
    // A row shorter than its header, and one that gives no field a value, are told of once
    // it is read, before what its fields lost.
    if (row.size() < header.columns.size()) outcome.told.push_back({Loss::kShortRow, number, ""});
    bool has_value = false;
    for (std::size_t f = 0; f < std::min(row.size(), header.columns.size()); ++f) {
      has_value = has_value || (header.columns[f] && !row[f].bytes.empty());
    }
    if (!has_value) outcome.told.push_back({Loss::kEntryWithoutValue, number, ""});
    for (const std::vector<Told>& told : texts_told) {
      outcome.told.insert(outcome.told.end(), told.begin(), told.end());
    }
    outcome.entries.push_back(entry.Finish(stamp));
  }
  if (after_end > 0) outcome.told.push_back({Loss::kAfterEndOfText, 0, ""});
  return outcome;
}

}  // namespace vorn::fuzzing
