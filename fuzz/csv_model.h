// CSV as the model reads it: split into rows and fields a byte at a time, the header matched
// to the columns, and each row made into an entry with what it tells of.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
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
  // Parted by tabs, a quoted field whose text needs no quotes (it holds none and is not
  // empty): as a row of the data has it, the field as it stands.
  std::optional<std::string> as_written;
  const std::string& DataBytes() const { return as_written ? *as_written : bytes; }
};
struct CsvRow : std::vector<CsvField> {
  bool after_empty_line = false;  // a line with nothing on it came right before it
  std::size_t offset = 0;         // where its first byte stands in the text split
};

// RFC 4180, a byte at a time: rows end in LF, CR LF or CR, and a line with nothing on it is
// no row; a field that starts with a quote runs to the quote that closes it (two quotes in
// it are one), and whatever follows that up to the next separator or line end is taken as it
// stands. Parted by tabs, a field is quoted only on its own line, closed before its end; a
// row of the data takes it so only when its text needs the quotes. A UTF-8 byte order mark at the
// start is no part of the text. A Ctrl-Z where a row after the first would start ends the input;
// `after_end` gets how many bytes follow it.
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
    row.offset = i;
    for (;;) {
      CsvField& field = row.emplace_back();
      if (i < in.size() && in[i] == '"' && separator == '\t') {
        // Parted by tabs, a field is quoted only when its quote closes before the tab or the
        // line end that ends it, the quotes before that doubled; else it stands as it is.
        std::string value;
        for (std::size_t j = i + 1; j < in.size(); ++j) {
          if (in[j] == '\t' || in[j] == '\r' || in[j] == '\n') break;
          if (in[j] != '"') {
            value.push_back(in[j]);
          } else if (j + 1 < in.size() && in[j + 1] == '"') {
            value.push_back(in[++j]);
          } else {
            if (j + 1 == in.size() || in[j + 1] == '\t' || in[j + 1] == '\r' || in[j + 1] == '\n') {
              field.bytes = value;
              if (!value.empty() && value.find('"') == std::string::npos) {
                field.as_written = std::string(in.substr(i, j + 1 - i));
              }
              i = j + 1;
            }
            break;
          }
        }
      } else if (i < in.size() && in[i] == '"') {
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
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '_' || c == '-') continue;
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

// What a column of a header gives: a field's value (0 to 8, as ModelColumnNamed), or, named
// areas.FIELD.length or areas.FIELD.area (each name folded), a text field's length byte
// (9 + 2 × the text field's place among kTextColumns) or its area (one more).
inline std::optional<std::size_t> ModelPartNamed(std::string_view name) {
  if (const std::optional<std::size_t> column = ModelColumnNamed(name)) return column;
  const std::size_t first = name.find('.');
  const std::size_t last = name.rfind('.');
  if (first == std::string_view::npos || first == last ||
      ModelFolded(name.substr(0, first)) != "areas") {
    return std::nullopt;
  }
  const std::optional<std::size_t> column =
      ModelColumnNamed(name.substr(first + 1, last - first - 1));
  if (!column) return std::nullopt;
  const auto text = std::find(kTextColumns.begin(), kTextColumns.end(), *column);
  if (text == kTextColumns.end()) return std::nullopt;
  const std::string part = ModelFolded(name.substr(last + 1));
  const std::size_t place = 9 + 2 * static_cast<std::size_t>(text - kTextColumns.begin());
  if (part == "length") return place;
  if (part == "area") return place + 1;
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
    const std::optional<std::size_t> column = name ? ModelPartNamed(*name) : std::nullopt;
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
    if (ModelPartNamed(*name)) return true;
    const std::string folded = ModelFolded(*name);
    return folded.empty()
               ? passed_over_empty
               : std::find(passed_over.begin(), passed_over.end(), folded) != passed_over.end();
  }
  bool NamesSome() const {
    return std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.has_value(); });
  }
};

// The header's first record: its first line, and those a quoted name goes on over. A quote
// opens a quoted name at the record's start or after a comma, a semicolon or a tab; in it,
// a quote closes it, two quotes are a quote.
inline std::string_view ModelFirstRecord(std::string_view in) {
  bool quoted = false;
  bool at_name_start = true;
  bool closed = false;  // a quote closed a quoted name right before
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (quoted) {
      quoted = c != '"';
      closed = !quoted;
    } else if (c == '"') {
      quoted = at_name_start || closed;
      closed = false;
    } else if (c == '\r' || c == '\n') {
      return in.substr(0, i);
    } else {
      closed = false;
    }
    at_name_start = c == ',' || c == ';' || c == '\t';
  }
  return in;
}

// How many fields of a record, parted by `separator`, name a column: a field that begins
// with a quote is read to the quote that closes it (two are one), and on to the separator.
inline std::size_t ModelNamedColumns(std::string_view record, char separator) {
  std::size_t named = 0;
  std::size_t i = 0;
  for (;;) {
    std::string field;
    if (i < record.size() && record[i] == '"') {
      for (++i; i < record.size(); ++i) {
        if (record[i] != '"') {
          field += record[i];
        } else if (i + 1 < record.size() && record[i + 1] == '"') {
          field += record[++i];
        } else {
          ++i;
          break;
        }
      }
    }
    for (; i < record.size() && record[i] != separator; ++i) field += record[i];
    if (ModelColumnNamed(field)) ++named;
    if (i >= record.size()) return named;
    ++i;
  }
}

// A name of the columns --source writes beside the fields: the program's own, passed over
// without a word.
inline bool ModelIsSourceName(std::string_view field) {
  const std::optional<std::string> name = ModelKeptName(field);
  if (!name) return false;
  const std::string folded = ModelFolded(*name);
  return folded == "source" || folded == "sourceentry";
}

// The separator: of comma, semicolon and tab, the one whose fields of the first record name
// the most columns; comma when none does or on a tie.
inline char ModelSeparator(std::string_view in) {
  if (in.starts_with("\xEF\xBB\xBF")) in.remove_prefix(3);
  const std::size_t start = std::min(in.find_first_not_of("\r\n"), in.size());
  const std::string_view record = ModelFirstRecord(in.substr(start));
  char separator = ',';
  std::size_t most = 0;
  for (const char candidate : {',', ';', '\t'}) {
    const std::size_t named = ModelNamedColumns(record, candidate);
    if (named > most) {
      separator = candidate;
      most = named;
    }
  }
  return separator;
}

// The separator a line "sep=" and one byte (not a quote), of either case, declares.
inline std::optional<char> ModelSeparatorDeclared(std::string_view line) {
  if (line.size() != 5 || Folded(std::string(line.substr(0, 4))) != "sep=" || line[4] == '"') {
    return std::nullopt;
  }
  return line[4];
}

// A first line "sep=" and one byte (not a quote), of either case, declares the separator; the
// rows are then read from the line after it.
inline std::optional<char> ModelDeclaredSeparator(std::string_view& in) {
  std::string_view rest = in.starts_with("\xEF\xBB\xBF") ? in.substr(3) : in;
  rest.remove_prefix(std::min(rest.find_first_not_of("\r\n"), rest.size()));
  const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
  const std::optional<char> declared = ModelSeparatorDeclared(line);
  if (declared) in = rest.substr(line.size());
  return declared;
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

// A length byte as a table writes one: digits, perhaps with a fraction of zeros after them.
inline std::optional<unsigned> ModelLengthByte(std::string_view text) {
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::string_view digits = text.substr(0, point);
  if (digits.empty() || digits.size() > 3 || text.size() > 16 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos ||
      (point < text.size() && text.find_first_not_of('0', point + 1) != std::string_view::npos)) {
    return std::nullopt;
  }
  const unsigned value = static_cast<unsigned>(std::stoul(std::string(digits)));
  if (value > 255) return std::nullopt;
  return value;
}

// `formula_guard`: as the reader is made, with the guard or without it.
inline Outcome ModelCsv(std::string_view bytes, vorn::ImportStamp& stamp,
                        bool formula_guard = true) {
  Outcome outcome;
  const std::optional<char> declared = ModelDeclaredSeparator(bytes);
  std::size_t after_end = 0;
  char separator = declared.value_or(ModelSeparator(bytes));
  std::vector<CsvRow> rows = SplitCsv(bytes, separator, true, &after_end);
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
  std::uint64_t number = 0;        // of the entry
  std::string_view split = bytes;  // the text the rows were split from
  bool begins_anew = false;        // the first row of a text split again begins another file's
  for (std::size_t r = 1; r < rows.size(); ++r) {
    // A byte order mark or a "sep=" line where a row begins is another file's start: the
    // text after it split again, by the separator it declares.
    {
      std::string_view at = split.substr(rows[r].offset);
      bool again = false;
      if (at.starts_with("\xEF\xBB\xBF")) {
        at.remove_prefix(3);
        again = true;
      }
      const std::size_t end = at.find_first_of("\r\n");
      const std::optional<char> sep_line =
          end == std::string_view::npos ? std::nullopt : ModelSeparatorDeclared(at.substr(0, end));
      if (sep_line) {
        separator = *sep_line;
        at.remove_prefix(end + (at.substr(end, 2) == "\r\n" ? 2 : 1));
        again = true;
      }
      if (again) {
        split = at;
        rows = SplitCsv(split, separator, false, &after_end);
        rows.insert(rows.begin(), CsvRow());  // so that the loop goes on at the first
        r = 0;
        begins_anew = true;
        continue;
      }
    }
    const CsvRow& row = rows[r];
    // (Both read: the row after another file's start begins anew once, whatever it follows.)
    const bool after_start = std::exchange(begins_anew, false);
    const bool anew = row.after_empty_line || after_start;
    // A row may be a header again while each of its fields is a name (or, where the table
    // begins anew, not empty); nothing of reading it as an entry shows meanwhile, nor when
    // the input ends inside a quoted field after such fields.
    const auto keeps = [&](const CsvField& field) {
      if (header.IsName(field.DataBytes())) return true;
      const std::optional<std::string> name = ModelKeptName(field.DataBytes());
      return anew && (!name || !name->empty());
    };
    std::size_t kept = 0;
    while (kept < row.size() && !row[kept].unterminated && keeps(row[kept])) ++kept;
    if (kept + 1 == row.size() && row.back().unterminated) {
      outcome.failure = vorn::error::kInputPastEnd;
      return outcome;
    }
    if (kept == row.size()) {
      // A header again: some field named and none twice; where the table begins anew, all
      // its fields names, or none empty and half of them names; elsewhere, all of them
      // names, naming the header's fields, in any places.
      ModelHeader again;
      std::size_t names = 0;
      bool empty_field = false;
      for (const CsvField& name : row) {
        again.Add(name.DataBytes());
        const bool is_name = header.IsName(name.DataBytes());
        names += is_name ? 1 : 0;
        const std::optional<std::string> kept_name = ModelKeptName(name.DataBytes());
        empty_field = empty_field || (!is_name && kept_name && kept_name->empty());
      }
      const auto fields_named = [](const ModelHeader& h) {
        std::vector<std::size_t> named;
        for (const auto& column : h.columns) {
          if (column) named.push_back(*column);
        }
        std::sort(named.begin(), named.end());
        return named;
      };
      const bool all_names = names == row.size();
      const bool is_again = !again.twice && again.NamesSome() &&
                            (anew ? all_names || (!empty_field && 2 * names >= row.size())
                                  : all_names && fields_named(again) == fields_named(header));
      if (is_again) {
        // Told, and its columns that are no field as the first header's are.
        outcome.told.push_back({Loss::kHeaderAgain, 0, ""});
        for (std::size_t f = 0; f < row.size(); ++f) {
          if (!again.columns[f] && !ModelIsSourceName(row[f].DataBytes())) {
            outcome.told.push_back({Loss::kIgnoredColumn, 0, ""});
          }
        }
        header = again;
        continue;
      }
    }
    ++number;
    ModelEntry entry;
    // What the texts and dates lost is told once the row is read, in the order of the
    // columns.
    std::array<std::vector<Told>, kColumns.size()> texts_told;
    std::array<std::vector<Told>, kColumns.size()> areas_told;
    std::array<std::optional<std::string>, kColumns.size()> texts;  // as stored, to compare
    std::array<std::optional<std::string>, kColumns.size()> lengths;
    std::array<std::optional<ModelText>, kColumns.size()> areas;
    bool told_beyond = false;  // once a row, however many of its fields go beyond
    for (std::size_t f = 0; f < row.size(); ++f) {
      const CsvField& field = row[f];
      if (field.unterminated) {
        outcome.failure = vorn::error::kInputPastEnd;
        return outcome;
      }
      if (f >= header.columns.size()) {
        if (!field.DataBytes().empty() && !told_beyond) {
          told_beyond = true;
          outcome.told.push_back({Loss::kIgnoredColumn, number, ""});
        }
        continue;
      }
      if (!header.columns[f]) continue;
      const std::size_t part = *header.columns[f];
      if (part >= kColumns.size()) {
        // A length byte or an area, stored once the row is read; an empty one is not given.
        const std::size_t column = kTextColumns[(part - kColumns.size()) / 2];
        if (field.DataBytes().empty()) continue;
        if ((part - kColumns.size()) % 2 == 0) {
          lengths[column] = field.DataBytes();
        } else {
          ModelText area;
          area.Utf8(field.DataBytes());
          areas[column] = area;
        }
        continue;
      }
      const std::size_t column = part;
      if (IsDate(column)) {
        if (field.DataBytes().empty()) continue;  // the import's stamp
        const ModelDateValue date = ModelDate(field.DataBytes());
        outcome.failure = date.failure;
        if (outcome.failure != 0) return outcome;
        entry.Date(column, date.stamp);
        if (date.fraction) {
          texts_told[column].push_back(
              {Loss::kFractionOfSecond, number, std::string(kColumns[column].name)});
        }
      } else {
        ModelText text;
        text.Utf8(field.DataBytes());
        if (formula_guard) TakeOffGuard(text.bytes);
        ReadAsNumber(column, text);
        entry.Text(column, text.bytes);
        texts_told[column].clear();
        Tell(texts_told[column], number, column, text);
        texts[column] = text.bytes;
      }
    }
    // A row shorter than its header, and one that gives no field a value, are told of once
    // it is read, before what its fields lost.
    if (row.size() < header.columns.size()) outcome.told.push_back({Loss::kShortRow, number, ""});
    bool has_value = false;
    for (std::size_t f = 0; f < std::min(row.size(), header.columns.size()); ++f) {
      has_value = has_value || (header.columns[f] && !row[f].DataBytes().empty());
    }
    if (!has_value) outcome.told.push_back({Loss::kEntryWithoutValue, number, ""});
    // The areas: a length of digits (a fraction of zeros after them) from 0 to 255, beside
    // an area or an empty one (blanks); an area without a length is refused.
    std::bitset<kColumns.size()> area_given;
    for (const std::size_t column : kTextColumns) {
      if (!lengths[column] && !areas[column]) continue;
      const std::optional<unsigned> length =
          lengths[column] ? ModelLengthByte(*lengths[column]) : std::nullopt;
      if (!length) {
        outcome.failure = vorn::error::kBadFileMode;
        return outcome;
      }
      const ModelText area = areas[column].value_or(ModelText());
      entry.Area(column, area.bytes, *length);
      area_given.set(column);
      Tell(areas_told[column], number, column, area);
    }
    // A text beside its area that says otherwise than the area's text is an edit.
    for (const std::size_t column : kTextColumns) {
      if (!area_given[column] || !texts[column]) continue;
      const std::string& stored = entry.bytes();
      const ModelColumn& field = kColumns[column];
      const std::size_t length = static_cast<unsigned char>(stored[field.offset]);
      if (texts_told[column].empty() &&
          *texts[column] ==
              std::string_view(stored).substr(field.offset + 1, std::min(length, field.width))) {
        continue;
      }
      area_given.reset(column);
      entry.ForgetArea(column);
      entry.Text(column, *texts[column]);
    }
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
      const std::vector<Told>& told = area_given[column] ? areas_told[column] : texts_told[column];
      outcome.told.insert(outcome.told.end(), told.begin(), told.end());
    }
    const std::string stored = entry.Finish(stamp);
    // The damage an area makes, as the list's reader tells it.
    if (area_given[0] && stored == std::string(kEntryBytes, '\0')) {
      outcome.told.push_back({Loss::kDamagedEntry, number, ""});
    } else {
      for (const std::size_t column : kTextColumns) {
        if (area_given[column] &&
            static_cast<unsigned char>(stored[kColumns[column].offset]) > kColumns[column].width) {
          outcome.told.push_back({Loss::kDamagedEntry, number, std::string(kColumns[column].name)});
        }
      }
    }
    outcome.entries.push_back(stored);
  }
  if (after_end > 0) outcome.told.push_back({Loss::kAfterEndOfText, 0, ""});
  return outcome;
}

}  // namespace vorn::fuzzing
