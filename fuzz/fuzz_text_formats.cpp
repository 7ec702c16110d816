// The CSV and JSON Lines readers against a plain model of their rules. The first byte of an
// input, modulo 3, says what the rest is:
//   0 ('c')  CSV, split by the model byte by byte: the same entries, byte for byte, the same
//            warnings in the same order, and the same failure (54, 62 or 6) at the same row;
//   1 ('j')  JSON Lines as they come: read, or refused with 54 (6 for a date no stamp holds),
//            every entry all its own line's, and each the same once written and read back;
//   2 ('b')  choices for JSON Lines that the model writes itself (members in any order, some
//            twice, escapes, blanks, unknown members, areas, a fault now and then) and must
//            get back, with what it tells of.
// From E0h on, the first byte also puts the text behind what the reader passes over (empty
// lines for CSV, a line of blanks for JSON Lines) ending as many bytes short of the end of
// the readers' buffer as the second byte says, so that what follows is read across it.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "convert/code_page.h"
#include "convert/csv_format.h"
#include "convert/entry_text.h"
#include "convert/jsonl_format.h"
#include "convert/raw_import.h"
#include "fuzz_support.h"
#include "listfile/entry_stream.h"
#include "platform/input_file.h"
#include "platform/numbered_error.h"

namespace {

using vorn::Loss;
using vorn::fuzzing::Check;

// The nine columns as the model knows them: a text's length byte at `offset` and `width`
// characters after it; a date (width 0) four bytes at `offset`, low byte first.
struct ModelColumn {
  std::string_view name;
  std::size_t offset;
  std::size_t width;
};
constexpr std::array<ModelColumn, 9> kColumns{{{"phone", 0, 20},
                                               {"system", 21, 30},
                                               {"sysop", 52, 30},
                                               {"description", 83, 30},
                                               {"speed", 114, 4},
                                               {"software", 119, 8},
                                               {"first_recorded", 128, 0},
                                               {"last_edited", 132, 0},
                                               {"added_by", 136, 36}}};
constexpr std::size_t kAddedBy = 8;
constexpr std::size_t kEntryBytes = 173;
constexpr std::array<std::size_t, 7> kTextColumns{0, 1, 2, 3, 4, 5, 8};

bool IsDate(std::size_t column) { return kColumns[column].width == 0; }

std::optional<std::size_t> ColumnOf(std::string_view name) {
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (kColumns[i].name == name) return i;
  }
  return std::nullopt;
}

// What a reader tells of.
struct Told {
  Loss loss;
  std::uint64_t entry;
  std::string field;

  friend bool operator==(const Told&, const Told&) = default;
};

class Recording final : public vorn::Warnings {
 public:
  void Warn(Loss loss, std::string_view, std::uint64_t entry, std::string_view field,
            std::string_view) override {
    told.push_back({loss, entry, std::string(field)});
  }
  std::vector<Told> told;
};

// What reading an input gives: its entries, what was told, and the number it failed with
// (0 for none).
struct Outcome {
  std::vector<std::string> entries;
  std::vector<Told> told;
  int failure = 0;
};

// ---- Texts and dates, as the model makes them ----

// A text in code page 437 and what was lost on the way there.
struct ModelText {
  std::string bytes;
  bool without_byte = false;
  bool not_utf8 = false;

  // A character below 80h is its own byte; any other is looked for in the table.
  void Character(char32_t character) {
    if (character < 0x80) {
      bytes.push_back(static_cast<char>(character));
      return;
    }
    for (std::size_t byte = 0; byte < vorn::kCodePage437.size(); ++byte) {
      if (vorn::kCodePage437[byte] == character) {
        bytes.push_back(static_cast<char>(byte));
        return;
      }
    }
    bytes.push_back('?');
    without_byte = true;
  }

  void NotUtf8() {
    bytes.push_back('?');
    not_utf8 = true;
  }

  // UTF-8, a character as long as its first byte says: a character cut short (by the end or
  // by a byte that does not continue it), one spelled longer than it needs, a surrogate, one
  // past U+10FFFF, and a byte that starts nothing are one "?" each.
  void Utf8(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
      const auto lead = static_cast<unsigned char>(utf8[i++]);
      if (lead < 0x80) {
        Character(lead);
        continue;
      }
      int more = 0;
      char32_t character = 0;
      char32_t least = 0;
      if (lead >= 0xC0 && lead <= 0xDF) {
        more = 1;
        character = lead & 0x1Fu;
        least = 0x80;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        character = lead & 0x0Fu;
        least = 0x800;
      } else if (lead >= 0xF0 && lead <= 0xF7) {
        more = 3;
        character = lead & 0x07u;
        least = 0x10000;
      } else {
        NotUtf8();
        continue;
      }
      int got = 0;
      while (got < more && i < utf8.size() &&
             (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) {
        character = character << 6 | (static_cast<unsigned char>(utf8[i++]) & 0x3Fu);
        ++got;
      }
      if (got < more || character < least || character > 0x10FFFF ||
          (character >= 0xD800 && character <= 0xDFFF)) {
        NotUtf8();
      } else {
        Character(character);
      }
    }
  }
};

// What a text field tells of: cut, a character without a byte, bytes that are not UTF-8.
void Tell(std::vector<Told>& told, std::uint64_t entry, std::size_t column, const ModelText& text) {
  const std::string field(kColumns[column].name);
  if (text.bytes.size() > kColumns[column].width) told.push_back({Loss::kTextCut, entry, field});
  if (text.without_byte) told.push_back({Loss::kNoByteForCharacter, entry, field});
  if (text.not_utf8) told.push_back({Loss::kNotUtf8, entry, field});
}

// The stamp of "YYYY-MM-DDTHH:MM:SS" (a blank may stand for the T), counted day by day from
// 1970 on the program's calendar, where every fourth year is a leap year. 0 and the stamp,
// 54 for a text that is no date, 6 for a moment before or after the stamps.
int ModelDate(std::string_view text, std::int32_t& stamp) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != kShape.size()) return vorn::error::kBadFileMode;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool fits = kShape[i] == 'd'   ? text[i] >= '0' && text[i] <= '9'
                      : kShape[i] == 'T' ? text[i] == 'T' || text[i] == ' '
                                         : text[i] == kShape[i];
    if (!fits) return vorn::error::kBadFileMode;
  }
  const auto number = [&](std::size_t start, std::size_t count) {
    int value = 0;
    for (std::size_t i = start; i < start + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  const auto days_in = [year](int m) {
    if (m == 2) return year % 4 == 0 ? 29 : 28;
    return m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31;
  };
  if (month < 1 || month > 12 || day < 1 || day > days_in(month) || hour > 23 || minute > 59 ||
      second > 59) {
    return vorn::error::kBadFileMode;
  }
  if (year < 1901 || year > 2038) return vorn::error::kMathOverflow;
  std::int64_t days = day - 1;
  for (int y = 1970; y < year; ++y) days += y % 4 == 0 ? 366 : 365;
  for (int y = year; y < 1970; ++y) days -= y % 4 == 0 ? 366 : 365;
  for (int m = 1; m < month; ++m) days += days_in(m);
  const std::int64_t seconds = ((days * 24 + hour) * 60 + minute) * 60 + second;
  if (seconds < std::numeric_limits<std::int32_t>::min() ||
      seconds > std::numeric_limits<std::int32_t>::max()) {
    return vorn::error::kMathOverflow;
  }
  stamp = static_cast<std::int32_t>(seconds);
  return 0;
}

// An entry as the model builds it from the values it is given.
class ModelEntry {
 public:
  // A text by the write rule: cut or filled with blanks, its length without trailing blanks.
  // A field whose area is given keeps it.
  void Text(std::size_t column, const std::string& cp437) {
    if (area_given_[column]) return;
    const std::string area = Store(column, cp437);
    bytes_[column_of(column).offset] = static_cast<char>(area.find_last_not_of(' ') + 1);
    given_.set(column);
  }
  void Area(std::size_t column, const std::string& cp437, unsigned length_byte) {
    Store(column, cp437);
    bytes_[column_of(column).offset] = static_cast<char>(length_byte);
    area_given_.set(column);
  }
  void Date(std::size_t column, std::int32_t stamp) {
    const auto value = static_cast<std::uint32_t>(stamp);
    for (std::size_t i = 0; i < 4; ++i) {
      bytes_[column_of(column).offset + i] = static_cast<char>(value >> (8 * i));
    }
    given_.set(column);
  }
  // What was not given comes from the import: its stamp, its name, or an empty text.
  std::string Finish(vorn::ImportStamp& stamp) {
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
      if (given_[column] || area_given_[column]) continue;
      if (IsDate(column)) {
        Date(column, stamp.Get());
      } else {
        Text(column, column == kAddedBy ? std::string(vorn::kAddedByStamp) : std::string());
      }
    }
    return bytes_;
  }

 private:
  static const ModelColumn& column_of(std::size_t column) { return kColumns[column]; }
  // The area: the text cut to the field's width, or filled with blanks to it.
  std::string Store(std::size_t column, const std::string& cp437) {
    std::string area = cp437.substr(0, column_of(column).width);
    area.resize(column_of(column).width, ' ');
    bytes_.replace(column_of(column).offset + 1, area.size(), area);
    return area;
  }

  std::string bytes_ = std::string(kEntryBytes, '\0');
  std::bitset<9> given_;
  std::bitset<9> area_given_;
};

// ---- Reading through the program ----

template <typename Source>
Outcome ReadThrough(const vorn::fuzzing::MemoryFile& file, vorn::ImportStamp& stamp) {
  vorn::InputFile input = vorn::InputFile::Open(file.path());
  Recording warnings;
  Outcome outcome;
  try {
    Source source(input, stamp, warnings);
    while (source.HasNext()) {
      const vorn::ListRecord* entry = source.Next();
      Check(entry != nullptr, "no entry where one was promised");
      outcome.entries.emplace_back(entry->bytes.data(), entry->bytes.size());
    }
  } catch (const vorn::NumberedError& failure) {
    outcome.failure = failure.number();
  }
  outcome.told = std::move(warnings.told);
  return outcome;
}

template <typename Source>
Outcome Read(std::string_view bytes, vorn::ImportStamp& stamp) {
  static vorn::fuzzing::MemoryFile file;
  file.Replace(bytes);
  return ReadThrough<Source>(file, stamp);
}

// Says where two lists of entries part, then fails.
void CheckSameEntries(const std::vector<std::string>& got, const std::vector<std::string>& expected,
                      const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "%zu entries read, %zu expected\n", got.size(), expected.size());
  for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
    if (got[i] == expected[i]) continue;
    std::size_t at = 0;
    while (got[i][at] == expected[i][at]) ++at;
    const ModelColumn* in = &kColumns[0];
    for (const ModelColumn& column : kColumns) {
      if (column.offset <= at) in = &column;
    }
    std::fprintf(stderr, "entry %zu differs at byte %zu (%.*s): %02X, expected %02X\n", i + 1, at,
                 static_cast<int>(in->name.size()), in->name.data(),
                 static_cast<unsigned char>(got[i][at]),
                 static_cast<unsigned char>(expected[i][at]));
    break;
  }
  vorn::fuzzing::Fail(what);
}

void PrintTold(const char* label, const std::vector<Told>& told) {
  for (const Told& t : told) {
    std::fprintf(stderr, "  %s: loss %d, entry %llu, \"%s\"\n", label, static_cast<int>(t.loss),
                 static_cast<unsigned long long>(t.entry), t.field.c_str());
  }
}

void CheckFailure(int got, int expected, const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "failure %d, expected %d\n", got, expected);
  vorn::fuzzing::Fail(what);
}

// Entries written by `Sink` read back by `Source` as they were, with nothing to tell.
template <typename Sink, typename Source>
void CheckComesBack(const std::vector<std::string>& entries, vorn::ImportStamp& stamp,
                    const char* what) {
  static vorn::fuzzing::MemoryFile written;
  {
    vorn::OutputFile out(written.OpenForWriting(), "written");
    Sink sink(out);
    for (const std::string& bytes : entries) {
      vorn::ListRecord entry;
      std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());
      sink.Write(entry);
    }
    out.Close();
  }
  const Outcome back = ReadThrough<Source>(written, stamp);
  CheckFailure(back.failure, 0, what);
  CheckSameEntries(back.entries, entries, what);
  Check(back.told.empty(), what);
}

// ---- CSV ----

struct CsvField {
  std::string bytes;
  bool unterminated = false;  // the input ended inside its quotes
};
using CsvRow = std::vector<CsvField>;

// RFC 4180, a byte at a time: rows end in LF, CR LF or CR, and a line with nothing on it is
// no row; a field that starts with a quote runs to the quote that closes it (two quotes in
// it are one), and whatever follows that up to the next comma or line end is taken as it
// stands. A UTF-8 byte order mark at the start is no part of the text.
std::vector<CsvRow> SplitCsv(std::string_view in) {
  std::vector<CsvRow> rows;
  std::size_t i = in.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    while (i < in.size() && (in[i] == '\r' || in[i] == '\n')) ++i;
    if (i == in.size()) return rows;
    CsvRow& row = rows.emplace_back();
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
      while (i < in.size() && in[i] != ',' && in[i] != '\r' && in[i] != '\n') {
        field.bytes.push_back(in[i++]);
      }
      if (i == in.size()) return rows;
      if (in[i] == ',') {
        ++i;
        continue;
      }
      i += in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n' ? 2 : 1;
      break;
    }
  }
}

// A header's name as it is matched: without blanks around it, in lower case.
std::string Folded(std::string_view name) {
  const std::size_t start = name.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  name = name.substr(start, name.find_last_not_of(' ') + 1 - start);
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

Outcome ModelCsv(std::string_view bytes, vorn::ImportStamp& stamp) {
  Outcome outcome;
  const std::vector<CsvRow> rows = SplitCsv(bytes);
  if (rows.empty()) return outcome;
  std::vector<std::optional<std::size_t>> header;
  for (const CsvField& name : rows[0]) {
    if (name.unterminated) {
      outcome.failure = vorn::error::kInputPastEnd;
      return outcome;
    }
    const std::optional<std::size_t> column = ColumnOf(Folded(name.bytes));
    if (!column) {
      outcome.told.push_back({Loss::kIgnoredColumn, 0, ""});
    } else if (std::find(header.begin(), header.end(), column) != header.end()) {
      outcome.failure = vorn::error::kBadFileMode;
      return outcome;
    }
    header.push_back(column);
  }
  bool told_beyond = false;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::uint64_t number = r;
    ModelEntry entry;
    // What the texts lost is told once the row is read, in the order of the columns.
    std::array<std::vector<Told>, kColumns.size()> texts_told;
    for (std::size_t f = 0; f < rows[r].size(); ++f) {
      const CsvField& field = rows[r][f];
      if (field.unterminated) {
        outcome.failure = vorn::error::kInputPastEnd;
        return outcome;
      }
      if (f >= header.size()) {
        if (!field.bytes.empty() && !told_beyond) {
          told_beyond = true;
          outcome.told.push_back({Loss::kIgnoredColumn, number, ""});
        }
        continue;
      }
      if (!header[f]) continue;
      const std::size_t column = *header[f];
      if (IsDate(column)) {
        if (field.bytes.empty()) continue;  // the import's stamp
        std::int32_t date = 0;
        outcome.failure = ModelDate(field.bytes, date);
        if (outcome.failure != 0) return outcome;
        entry.Date(column, date);
      } else {
        ModelText text;
        text.Utf8(field.bytes);
        entry.Text(column, text.bytes);
        Tell(texts_told[column], number, column, text);
      }
    }
    for (const std::vector<Told>& told : texts_told) {
      outcome.told.insert(outcome.told.end(), told.begin(), told.end());
    }
    outcome.entries.push_back(entry.Finish(stamp));
  }
  return outcome;
}

void FuzzCsv(std::string_view bytes, vorn::ImportStamp& stamp) {
  const Outcome got = Read<vorn::CsvSource>(bytes, stamp);
  const Outcome expected = ModelCsv(bytes, stamp);
  CheckFailure(got.failure, expected.failure, "CSV failed otherwise than the model");
  CheckSameEntries(got.entries, expected.entries, "CSV entries differ from the model");
  if (got.told != expected.told) {
    PrintTold("told", got.told);
    PrintTold("expected", expected.told);
    vorn::fuzzing::Fail("CSV warnings differ from the model");
  }
  CheckComesBack<vorn::CsvSink, vorn::CsvSource>(got.entries, stamp,
                                                 "CSV entries do not come back from CSV");
}

// ---- JSON Lines as they come ----

// The lines that hold an entry, as JSON Lines has them: split at LF, those of blanks, tabs
// and CRs alone passed over, a byte order mark at the start no part of the first.
std::vector<std::string_view> EntryLines(std::string_view in) {
  if (in.starts_with("\xEF\xBB\xBF")) in.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!in.empty()) {
    const std::size_t end = std::min(in.find('\n'), in.size());
    const std::string_view line = in.substr(0, end);
    if (line.find_first_not_of(" \t\r") != std::string_view::npos) lines.push_back(line);
    in.remove_prefix(std::min(end + 1, in.size()));
  }
  return lines;
}

void FuzzJsonLines(std::string_view bytes, vorn::ImportStamp& stamp) {
  const Outcome got = Read<vorn::JsonlSource>(bytes, stamp);
  Check(got.failure == 0 || got.failure == vorn::error::kBadFileMode ||
            got.failure == vorn::error::kMathOverflow,
        "JSON Lines refused with a number other than 54 or 6");
  // Nothing of an entry comes from the lines before it.
  const std::vector<std::string_view> lines = EntryLines(bytes);
  Check(got.entries.size() <= lines.size(), "more entries than lines");
  for (std::size_t i = 0; i < got.entries.size(); ++i) {
    const Outcome alone = Read<vorn::JsonlSource>(lines[i], stamp);
    Check(alone.failure == 0 && alone.entries.size() == 1 && alone.entries[0] == got.entries[i],
          "an entry differs from its line read alone");
  }
  CheckComesBack<vorn::JsonlSink, vorn::JsonlSource>(
      got.entries, stamp, "JSON Lines entries do not come back from JSON Lines");
}

// ---- JSON Lines that the model writes ----

// The fuzz input's bytes one at a time; zeros once they run out.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned Next() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  bool Left() const { return size_ > 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Members that are not valid, each written where a member goes, the member it is of (kAreas
// for "areas", kNoMember for one that is no field's), and the number it is refused with.
constexpr std::size_t kAreas = 9;
constexpr std::size_t kNoMember = 10;
struct Fault {
  std::string_view text;
  std::size_t member;
  int failure;
};
constexpr Fault kMemberFaults[] = {
    {R"("system":5)", 1, vorn::error::kBadFileMode},
    {R"("sysop":"ab\qc")", 2, vorn::error::kBadFileMode},
    {R"("phone":"\u12G4")", 0, vorn::error::kBadFileMode},
    {"\"phone\":\"a\x01"
     "b\"",
     0, vorn::error::kBadFileMode},
    {R"("areas":{"phone":{"length":256,"area":""}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"speed":{"length":007,"area":"1"}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"sysop":{"area":"x"}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"speed":{"length":1}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"last_edited":{"length":1,"area":"x"}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"nosuch":{"length":1,"area":"x"}})", kAreas, vorn::error::kBadFileMode},
    {R"("first_recorded":"1996-10-20T13:45")", 6, vorn::error::kBadFileMode},
    {R"("phone" "x")", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":)", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":tru)", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":01)", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":[1,])", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":{"a"})", kNoMember, vorn::error::kBadFileMode},
    {R"("software":{})", 5, vorn::error::kBadFileMode},
    {R"("description":["x"])", 3, vorn::error::kBadFileMode},
    {R"("last_edited":"2038-01-19T03:14:08")", 7, vorn::error::kMathOverflow},
    {R"("first_recorded":"1901-12-13T20:45:51")", 6, vorn::error::kMathOverflow},
};
constexpr std::size_t kMemberFaultCount = std::size(kMemberFaults);
// Faults of the line as a whole, after those of a member.
enum LineFault : std::size_t {
  kNoClosingBrace = kMemberFaultCount,
  kTextAfterObject,
  kStringToLineEnd,
  kCommaBeforeBrace,
  kNotAnObject,
  kNestedWithoutEnd,  // a value of brackets opened and never closed, deeper than any stack
  kFaultKinds,
};

// Names that are no field of a list: passed over whatever their value, told of once.
constexpr std::string_view kUnknownNames[] = {
    "id", "notes", "Phone", "", "AREAS", "length", "area", "phone_", "first recorded"};
// Members of an area that are neither its length nor its characters.
constexpr std::string_view kOtherAreaNames[] = {"id", "note", "Length", ""};
constexpr std::string_view kNumbers[] = {"0", "-1",   "12.5", "1e9", "-0.25E-3",
                                         "7", "1E+2", "-0",   "255", "100000000000000000000"};

// JSON Lines written from the choices, with what the reader must make of them.
class JsonModel {
 public:
  JsonModel(Choices& in, vorn::ImportStamp& stamp) : in_(in), stamp_(stamp) {}

  // Up to four lines, to the first that fails.
  void Write() {
    for (int line = 0; line < 4 && in_.Left() && expected.failure == 0; ++line) Line();
  }

  std::string text;
  Outcome expected;
  std::uint64_t failed_entry = 0;

 private:
  void Line() {
    const unsigned style = in_.Next();
    if (style % 8 == 0) {
      constexpr std::string_view kBlankLines[] = {"", " ", "\t", " \t\r"};
      text += kBlankLines[style / 8 % 4];
      text += '\n';
      return;
    }
    spaced_ = (style & 0x08) != 0;
    escaped_names_ = (style & 0x10) != 0;
    const bool return_before_feed = (style & 0x20) != 0;
    const std::size_t fault = (style & 0x86) == 0x86 ? in_.Next() % kFaultKinds : kFaultKinds;
    ++entry_;
    line_failure_ = 0;
    entry_model_ = ModelEntry();
    used_.reset();
    areas_.reset();
    reserved_.reset();
    if (fault < kMemberFaultCount) reserved_.set(kMemberFaults[fault].member);
    line_told_.clear();
    text_told_ = {};
    area_told_ = {};
    texts_ = {};

    Space();
    if (fault == kNotAnObject) {
      text += 'x';
      Fail(vorn::error::kBadFileMode);
    }
    text += '{';
    const unsigned members = in_.Next() % 12;
    const unsigned fault_at = fault < kMemberFaultCount ? in_.Next() % (members + 1) : members + 1;
    bool first = true;
    for (unsigned i = 0; i <= members; ++i) {
      if (i == fault_at) {
        Comma(first);
        text += kMemberFaults[fault].text;
        Fail(kMemberFaults[fault].failure);
      }
      if (i == members) break;
      Comma(first);
      Member();
    }
    if (fault == kStringToLineEnd) {
      Comma(first);
      text += R"("system":"never ends)";
    } else if (fault == kNestedWithoutEnd) {
      Comma(first);
      text += R"("notes":)";
      text.append(30000, '[');
    } else {
      if (fault == kCommaBeforeBrace) text += ',';
      Space();
      if (fault != kNoClosingBrace) text += '}';
      if (fault == kTextAfterObject) text += in_.Next() % 2 == 0 ? "x" : "{}";
    }
    if (fault >= kMemberFaultCount && fault < kFaultKinds)
      Fail(vorn::error::kBadFileMode);  // after the members
    Space();
    if (return_before_feed) text += '\r';
    if (in_.Left() || (style & 0x40) == 0) text += '\n';

    if (line_failure_ != 0) {
      expected.failure = line_failure_;
      failed_entry = entry_;
      return;
    }
    const std::string entry = entry_model_.Finish(stamp_);
    expected.entries.push_back(entry);
    expected.told.insert(expected.told.end(), line_told_.begin(), line_told_.end());
    for (const std::size_t column : kTextColumns) {
      // What a text lost is moot when an area takes its field's place.
      const std::vector<Told>& lost = areas_[column] ? area_told_[column] : text_told_[column];
      expected.told.insert(expected.told.end(), lost.begin(), lost.end());
      if (areas_[column] && texts_[column] && !SaysAsArea(entry, column, *texts_[column])) {
        expected.told.push_back(
            {Loss::kTextUnlikeArea, entry_, std::string(kColumns[column].name)});
      }
    }
  }

  // Whether a text, cut to its field, is what the field's area gives as its text (the
  // first length byte's worth of characters), blanks at the end of either aside.
  static bool SaysAsArea(const std::string& entry, std::size_t column, const std::string& cp437) {
    const ModelColumn& field = kColumns[column];
    const auto trimmed = [](std::string_view text) {
      return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    const std::size_t length = static_cast<unsigned char>(entry[field.offset]);
    const std::string_view area =
        std::string_view(entry).substr(field.offset + 1, std::min(length, field.width));
    return trimmed(std::string_view(cp437).substr(0, field.width)) == trimmed(area);
  }

  // A member passed over, told of once an input under `what` says of it.
  void PassedOver(const std::string& what) {
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    warned_.push_back(what);
    line_told_.push_back({Loss::kIgnoredColumn, entry_, ""});
  }

  // A member given again: the first counts, and this one's value is passed over.
  void Repeat(std::string_view name, int depth) {
    Name(name);
    Colon();
    PassedOver("twice " + std::string(name));
    Value(depth);
  }

  void Fail(int failure) {
    if (line_failure_ == 0) line_failure_ = failure;
  }

  void Space() {
    if (!spaced_) return;
    constexpr std::string_view kSpaces[] = {"", " ", "\t", "\r ", "", "  "};
    text += kSpaces[in_.Next() % std::size(kSpaces)];
  }
  void Colon() {
    Space();
    text += ':';
    Space();
  }
  void Comma(bool& first) {
    if (!first) {
      Space();
      text += ',';
    }
    first = false;
    Space();
  }

  // A name in quotes, a character here and there escaped.
  void Name(std::string_view name) {
    text += '"';
    for (const char c : name) {
      if (escaped_names_ && in_.Next() % 2 == 1) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
        text += escape;
      } else {
        text += c;
      }
    }
    text += '"';
  }

  void Member() {
    const unsigned pick = in_.Next() % 12;
    if (pick < kNoMember && used_[pick]) {
      Repeat(pick == kAreas ? "areas" : kColumns[pick].name, 0);
    } else if (pick < kColumns.size() && !reserved_[pick]) {
      used_.set(pick);
      Name(kColumns[pick].name);
      Colon();
      if (in_.Next() % 8 == 0) {
        text += "null";  // absent
      } else if (IsDate(pick)) {
        DateValue(pick);
      } else {
        ModelText value;
        String(value);
        entry_model_.Text(pick, value.bytes);
        Tell(text_told_[pick], entry_, pick, value);
        texts_[pick] = value.bytes;
      }
    } else if (pick == kAreas && !reserved_[kAreas]) {
      used_.set(kAreas);
      Name("areas");
      Colon();
      Areas();
    } else {
      const std::string_view name = kUnknownNames[in_.Next() % std::size(kUnknownNames)];
      Name(name);
      Colon();
      PassedOver("no field " + std::string(name));
      Value(0);
    }
  }

  void DateValue(std::size_t column) {
    const unsigned y = in_.Next();
    const int year =
        y < 0xFC ? 1902 + static_cast<int>(y % 136) : std::array{1900, 1901, 2038, 2039}[y - 0xFC];
    const unsigned month = 1 + in_.Next() % 12;
    const unsigned d = in_.Next();
    const unsigned day = d < 0xF0 ? 1 + d % 28 : 29 + d % 3;
    const unsigned hour = in_.Next() % 24, minute = in_.Next() % 60, second = in_.Next() % 60;
    const char separator = in_.Next() % 2 == 0 ? 'T' : ' ';
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04d-%02u-%02u%c%02u:%02u:%02u", year, month, day, separator,
                  hour, minute, second);
    Name(iso);
    std::int32_t stamp = 0;
    const int failure = ModelDate(iso, stamp);
    if (failure != 0) {
      Fail(failure);
    } else {
      entry_model_.Date(column, stamp);
    }
  }

  // {"field": {"length": L, "area": "..."}, ...}, the two members in either order, and now
  // and then one more that is passed over.
  void Areas() {
    text += '{';
    const unsigned count = in_.Next() % 4;
    std::bitset<9> done;
    bool first = true;
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t column = kTextColumns[in_.Next() % kTextColumns.size()];
      Comma(first);
      if (done[column]) {
        Repeat(kColumns[column].name, 1);
        continue;
      }
      done.set(column);
      Name(kColumns[column].name);
      Colon();
      text += '{';
      const unsigned order = in_.Next();
      const unsigned length = in_.Next();
      ModelText area;
      bool inner_first = true;
      for (unsigned part = 0; part < 3; ++part) {
        const unsigned which = (part + order) % 3;
        if (which == 2 && order % 4 != 0) continue;
        Comma(inner_first);
        if (which == 0) {
          Name("length");
          Colon();
          text += std::to_string(length);
        } else if (which == 1) {
          Name("area");
          Colon();
          String(area);
        } else {
          const std::string_view name = kOtherAreaNames[order / 4 % std::size(kOtherAreaNames)];
          Name(name);
          Colon();
          PassedOver("no part of an area " + std::string(name));
          Value(1);
        }
      }
      Space();
      text += '}';
      entry_model_.Area(column, area.bytes, length);
      areas_.set(column);
      Tell(area_told_[column], entry_, column, area);
    }
    Space();
    text += '}';
  }

  // Any JSON value, passed over.
  void Value(int depth) {
    switch (in_.Next() % (depth < 2 ? 8 : 6)) {
      case 0:
        text += kNumbers[in_.Next() % std::size(kNumbers)];
        break;
      case 1:
        text += "true";
        break;
      case 2:
        text += "false";
        break;
      case 3:
        text += "null";
        break;
      case 4:
      case 5: {
        ModelText ignored;
        String(ignored);
        break;
      }
      case 6:
      case 7: {
        const bool array = in_.Next() % 2 == 0;
        text += array ? '[' : '{';
        const unsigned count = in_.Next() % 3;
        bool first = true;
        for (unsigned i = 0; i < count; ++i) {
          Comma(first);
          if (!array) {
            Name(kUnknownNames[in_.Next() % std::size(kUnknownNames)]);
            Colon();
          }
          Value(depth + 1);
        }
        Space();
        text += array ? ']' : '}';
        break;
      }
      default:
        break;
    }
  }

  // A string from the choices: bytes as they come (UTF-8 or not), characters of the table,
  // any \u escape (surrogates too), characters beyond the first 65536 as UTF-8 or as a pair
  // of escapes. What JSON says it holds goes into `value`: runs of bytes as UTF-8, each
  // parted from the next by an escape; a high surrogate followed by a \u escape of a low one
  // is the character of the pair, and a surrogate alone a character without a byte.
  void String(ModelText& value) {
    text += '"';
    run_.clear();
    high_ = 0;
    const unsigned pieces = in_.Next() % 48;
    for (unsigned i = 0; i < pieces; ++i) {
      const unsigned kind = in_.Next();
      switch (kind % 8) {
        case 4:
          Character(vorn::kCodePage437[in_.Next()], kind / 8, value);
          break;
        case 5: {
          const unsigned high = in_.Next();
          Escape(high << 8 | in_.Next(), kind / 8 | 1, value);
          break;
        }
        case 6: {
          const unsigned high = in_.Next() % 0x10;
          const unsigned middle = in_.Next();
          Character(0x10000 + (high << 16 | middle << 8 | in_.Next()), kind / 8, value);
          break;
        }
        case 7: {
          const unsigned high = in_.Next();
          Character(0x80 + (high << 8 | in_.Next()) % 0xFF80, kind / 8, value);
          break;
        }
        default: {
          const unsigned byte = in_.Next();
          if (byte < 0x20 || byte == '"' || byte == '\\') {
            Escape(byte, kind / 8, value);
          } else {
            Raw(std::string(1, static_cast<char>(byte)), value);
          }
          break;
        }
      }
    }
    EndRun(value);
    LoneHigh(value);
    text += '"';
  }

  // `how`: bit 0 a \u escape even where a short one exists, bit 1 upper case hexadecimal,
  // bit 2 a character as an escape even where it may stand as it is.
  void Character(char32_t character, unsigned how, ModelText& value) {
    const bool may_stand = character >= 0x20 && character != '"' && character != '\\';
    if (!may_stand || (how & 4) != 0) {
      Escape(character, how, value);
      return;
    }
    std::string utf8;
    if (character < 0x80) {
      utf8 = {static_cast<char>(character)};
    } else if (character < 0x800) {
      utf8 = {static_cast<char>(0xC0 | character >> 6),
              static_cast<char>(0x80 | (character & 0x3F))};
    } else if (character < 0x10000) {
      utf8 = {static_cast<char>(0xE0 | character >> 12),
              static_cast<char>(0x80 | (character >> 6 & 0x3F)),
              static_cast<char>(0x80 | (character & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xF0 | character >> 18),
              static_cast<char>(0x80 | (character >> 12 & 0x3F)),
              static_cast<char>(0x80 | (character >> 6 & 0x3F)),
              static_cast<char>(0x80 | (character & 0x3F))};
    }
    Raw(utf8, value);
  }

  void Raw(const std::string& bytes, ModelText& value) {
    LoneHigh(value);
    run_ += bytes;
    text += bytes;
  }

  void Escape(char32_t character, unsigned how, ModelText& value) {
    EndRun(value);
    const char* const hex = (how & 2) != 0 ? "\\u%04X" : "\\u%04x";
    char escape[16];
    if (character > 0xFFFF) {
      const char32_t bits = character - 0x10000;
      std::snprintf(escape, sizeof escape, hex, static_cast<unsigned>(0xD800 + (bits >> 10)));
      text += escape;
      std::snprintf(escape, sizeof escape, hex, static_cast<unsigned>(0xDC00 + (bits & 0x3FF)));
      text += escape;
      LoneHigh(value);
      value.Character(character);
      return;
    }
    constexpr std::string_view kShort = "\"\"\\\\//\bb\ff\nn\rr\tt";
    for (std::size_t i = 0; i < kShort.size() && (how & 1) == 0; i += 2) {
      if (static_cast<char32_t>(kShort[i]) != character) continue;
      text += '\\';
      text += kShort[i + 1];
      LoneHigh(value);
      value.Character(character);
      return;
    }
    std::snprintf(escape, sizeof escape, hex, static_cast<unsigned>(character));
    text += escape;
    if (high_ != 0 && character >= 0xDC00 && character <= 0xDFFF) {
      value.Character(0x10000 + ((high_ - 0xD800) << 10) + (character - 0xDC00));
      high_ = 0;
      return;
    }
    LoneHigh(value);
    if (character >= 0xD800 && character <= 0xDBFF) {
      high_ = character;
    } else {
      value.Character(character);
    }
  }

  void EndRun(ModelText& value) {
    value.Utf8(run_);
    run_.clear();
  }
  void LoneHigh(ModelText& value) {
    if (high_ == 0) return;
    value.Character(high_);
    high_ = 0;
  }

  Choices& in_;
  vorn::ImportStamp& stamp_;
  std::uint64_t entry_ = 0;
  std::vector<std::string> warned_;  // what members passed over were told of as
  // The line being written.
  bool spaced_ = false;
  bool escaped_names_ = false;
  int line_failure_ = 0;
  ModelEntry entry_model_;
  std::bitset<10> used_;                             // the columns and "areas" given
  std::bitset<11> reserved_;                         // those a fault is to give
  std::bitset<9> areas_;                             // the columns whose areas are given
  std::array<std::optional<std::string>, 9> texts_;  // the texts given, in code page 437
  std::vector<Told> line_told_;
  std::array<std::vector<Told>, 9> text_told_;
  std::array<std::vector<Told>, 9> area_told_;
  // The string being written.
  std::string run_;
  char32_t high_ = 0;
};

void FuzzWrittenJsonLines(Choices& choices, vorn::ImportStamp& stamp, std::string_view before) {
  JsonModel model(choices, stamp);
  model.Write();
  model.text.insert(0, before);
  const Outcome got = Read<vorn::JsonlSource>(model.text, stamp);
  CheckFailure(got.failure, model.expected.failure, "JSON Lines failed otherwise than the model");
  CheckSameEntries(got.entries, model.expected.entries, "JSON Lines entries differ from the model");
  // What the failing line told is not looked at.
  std::vector<Told> told = got.told;
  if (model.failed_entry != 0) {
    std::erase_if(told, [&](const Told& t) { return t.entry >= model.failed_entry; });
  }
  // An entry's warnings come in a set order: the members passed over as they come, then
  // field by field what its text lost or that it says otherwise than its area.
  if (told != model.expected.told) {
    PrintTold("told", told);
    PrintTold("expected", model.expected.told);
    vorn::fuzzing::Fail("JSON Lines warnings differ from the model");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static vorn::ImportStamp stamp;  // one reading of the clock, as for a whole run
  const unsigned first = data[0];
  std::size_t before = 0;
  std::size_t at = 1;
  if (first >= 0xE0 && size > 1) before = vorn::InputFile::kBufferSize - data[at++];
  data += at;
  size -= at;
  const auto behind = [&](std::string text) {
    text.append(reinterpret_cast<const char*>(data), size);
    return text;
  };
  const std::string blank_line = before == 0 ? "" : std::string(before - 1, ' ') + '\n';
  switch (first % 3) {
    case 0:
      FuzzCsv(behind(std::string(before, '\n')), stamp);
      break;
    case 1:
      FuzzJsonLines(behind(blank_line), stamp);
      break;
    default: {
      Choices choices(data, size);
      FuzzWrittenJsonLines(choices, stamp, blank_line);
      break;
    }
  }
  return 0;
}
