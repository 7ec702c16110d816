#include "formats/csv/csv_first_line.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <tuple>
#include <utility>

#include "formats/csv/csv_source.h"
#include "platform/ascii_case.h"
#include "text/byte_order_mark.h"
#include "text/columns.h"

namespace vorn {

namespace {

// How many of a line's fields, parted by `separator`, name a column, the quotes read as in a
// row: the line is a header of that separator when some do.
std::size_t NamedColumns(std::string_view line, char separator) {
  std::size_t named = 0;
  std::string field;
  for (std::size_t i = 0;; ++i) {
    field.clear();
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          field += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          field += line[++i];
        } else {
          ++i;
          break;
        }
      }
    }
    for (; i < line.size() && line[i] != separator; ++i) field += line[i];
    if (ColumnNamed(field)) ++named;
    if (i >= line.size()) return named;
  }
}

}  // namespace

char SeparatorOf(std::string_view first_line) {
  char separator = ',';
  std::size_t most = NamedColumns(first_line, ',');
  for (const char candidate : {';', '\t'}) {
    const std::size_t named = NamedColumns(first_line, candidate);
    if (named > most) {
      separator = candidate;
      most = named;
    }
  }
  return separator;
}

std::size_t RecordEnd(std::string_view chunk, RecordReading& reading) noexcept {
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const char c = chunk[i];
    // A quote opens a quoted name where a name begins, after any separator the record may
    // be parted by; in it, a quote closes it, but for one right after it: two are a quote.
    if (reading.quoted) {
      reading.quoted = c != '"';
      reading.closed = !reading.quoted;
    } else if (c == '"') {
      reading.quoted = reading.at_name_start || reading.closed;
      reading.closed = false;
    } else if (c == '\r' || c == '\n') {
      return i;
    } else {
      reading.closed = false;
    }
    reading.at_name_start = kSeparatorsFound.find(c) != std::string_view::npos;
  }
  return chunk.size();
}

std::optional<char> DeclaredSeparator(std::string_view line) noexcept {
  if (line.size() != 5 || !EqualIgnoringAsciiCase(line.substr(0, 4), "sep=") || line[4] == '"') {
    return std::nullopt;
  }
  return line[4];
}

namespace {

// How plainly `first` is CSV parted by what its first record says (its first line, and
// those a quoted name goes on over), or by tabs alone.
Likeness LooksLikeCsvParted(const FirstBytes& first, bool tab_parted) noexcept {
  std::string_view bytes = WithoutByteOrderMark(first.bytes);
  const auto next_line = [&bytes] {
    bytes.remove_prefix(std::min(bytes.find_first_not_of("\r\n"), bytes.size()));
    RecordReading reading;
    const std::size_t end = RecordEnd(bytes, reading);
    return std::pair{bytes.substr(0, end), end < bytes.size()};
  };
  auto [line, ended] = next_line();
  std::optional<char> declared = DeclaredSeparator(line);
  if (tab_parted && declared != '\t') declared.reset();
  if (declared) {
    if (!ended) return first.whole ? Likeness::kNone : Likeness::kPerhaps;
    bytes.remove_prefix(line.size());
    std::tie(line, ended) = next_line();
  }
  // JSON begins so; no header of a list's columns does.
  const std::size_t start = line.find_first_not_of(" \t");
  if (start != std::string_view::npos && (line[start] == '{' || line[start] == '[')) {
    return Likeness::kNone;
  }
  try {
    const char separator = tab_parted ? '\t' : declared.value_or(SeparatorOf(line));
    if (NamedColumns(line, separator) > 0) {
      // A line not yet whole may go on to be something else.
      return ended || first.whole ? Likeness::kPlainly : Likeness::kPerhaps;
    }
  } catch (const std::bad_alloc&) {
    // A line too long to look at names nothing.
  }
  return Likeness::kNone;
}

}  // namespace

Likeness LooksLikeCsv(const FirstBytes& first) noexcept { return LooksLikeCsvParted(first, false); }

Likeness LooksLikeTabPartedCsv(const FirstBytes& first) noexcept {
  return LooksLikeCsvParted(first, true);
}

}  // namespace vorn
