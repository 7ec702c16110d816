// The names of other tools' headers, and headers again among the rows: what each name
// names, and what a CSV with a second header gives, the reader and the model of CSV alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "csv_model.h"
#include "formats/csv/csv_source.h"
#include "listfile/list_record.h"
#include "support/reading.h"
#include "text/columns.h"
#include "text_source_checks.h"

namespace vorn {
namespace {

using fuzzing::Outcome;
using fuzzing::Told;

TEST(ColumnNames, EachFieldGoesByItsNameItsReportLabelAndAFewOthers) {
  struct Case {
    const char* name;
    std::optional<Column> column;
  };
  const Case cases[] = {
      // The writers' names, and the report's labels as a spreadsheet made from it has them.
      {"phone", Column::kPhone},
      {"Phone Number", Column::kPhone},
      {"System Name", Column::kSystem},
      {"Sysop Name", Column::kSysop},
      {"Description", Column::kDescription},
      {"Max Modem Speed", Column::kSpeed},
      {"Software", Column::kSoftware},
      {"First date recorded", Column::kFirstRecorded},
      {"Last date edited", Column::kLastEdited},
      {"Added by", Column::kAddedBy},
      // Case, blanks, tabs, "_" and "-" passed over, wherever they stand.
      {"PHONE_NUMBER", Column::kPhone},
      {"phone-number", Column::kPhone},
      {" PhoneNumber\t", Column::kPhone},
      {"first-recorded", Column::kFirstRecorded},
      {"FirstRecorded", Column::kFirstRecorded},
      {"last_date_edited", Column::kLastEdited},
      {"addedBy", Column::kAddedBy},
      {"Sys Op", Column::kSysop},
      // Names other lists give the fields.
      {"BBS Name", Column::kSystem},
      {"bbs_name", Column::kSystem},
      {"Modem Speed", Column::kSpeed},
      {"Baud", Column::kSpeed},
      {"BBS Software", Column::kSoftware},
      // Names that could mean either of two fields, or another thing, name none.
      {"name", std::nullopt},
      {"Number", std::nullopt},
      {"date", std::nullopt},
      {"bbs", std::nullopt},
      {"phones", std::nullopt},
      {"phone2", std::nullopt},
      {"phone.number", std::nullopt},
      {"t\xC3\xA9l\xC3\xA9phone", std::nullopt},
      {"", std::nullopt},
      {"_-", std::nullopt},
      {"phone_digits", std::nullopt},
      {"a name far longer than any of a field, which no table holds", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnNamed(c.name), c.column) << c.name;
    // The model of CSV holds the same table.
    const std::optional<std::size_t> modelled = fuzzing::ModelColumnNamed(c.name);
    EXPECT_EQ(modelled.has_value(), c.column.has_value()) << c.name;
    if (modelled && c.column) {
      EXPECT_EQ(*modelled, static_cast<std::size_t>(*c.column)) << c.name;
    }
  }
  // A member's or a key's own name, under the same rule.
  for (const char* areas : {"areas", "Areas", " AREAS ", "are_as"}) {
    EXPECT_TRUE(NamedAs(areas, "areas")) << areas;
  }
  for (const char* other : {"area", "areass", "", "phone", "s areas"}) {
    EXPECT_FALSE(NamedAs(other, "areas")) << other;
  }
  EXPECT_TRUE(NamedAs("Phone Digits", "phone_digits"));
}

// The texts of an entry read, by column.
std::string Text(const std::string& entry, CountedText field) {
  ListRecord record;
  std::copy(entry.begin(), entry.end(), record.bytes.begin());
  return std::string(TextOf(record, field));
}

TEST(CsvHeaders, AHeaderAgainIsToldAndTheRowsAfterItAreReadByItsNames) {
  struct Case {
    const char* what;
    std::string csv;
    // Each entry's phone, system and sysop.
    std::vector<std::vector<std::string>> entries;
    std::vector<Told> told;
    ErrorNumber failure = 0;
  };
  const Told again{Loss::kHeaderAgain, 0, ""};
  const Told passed_over{Loss::kIgnoredColumn, 0, ""};
  const Case cases[] = {
      {"Miller's, after an empty line, where the columns change",
       "phone,system,sysop\n1,a,b\n\nphone,sysop\n2,c\n3,d\n",
       {{"1", "a", "b"}, {"2", "", "c"}, {"3", "", "d"}},
       {again}},
      {"the first header again, as cat of two files gives it",
       "phone,system\r\n1,a\r\nphone,system\r\n2,b\r\n",
       {{"1", "a", ""}, {"2", "b", ""}},
       {again}},
      {"the same fields in the same places, otherwise spelled",
       "Phone Number,System Name\n1,a\nphone,system\n2,b\n",
       {{"1", "a", ""}, {"2", "b", ""}},
       {again}},
      {"names in other places, with no empty line before: data",
       "system,sysop\nSoftware,Sysop\n",
       {{"", "Software", "Sysop"}},
       {}},
      {"a field named twice after an empty line: data",
       "sysop,added_by\nx,y\n\nSysop,Sysop\n",
       {{"", "", "x"}, {"", "", "Sysop"}},
       {}},
      {"a name the header passed over",
       "phone,city\n1,Rome\n\ncity,phone\nMilan,2\n",
       {{"1", "", ""}, {"2", "", ""}},
       {passed_over, again, passed_over}},
      {"names the header passed over alone: data",
       "phone,city\n1,Rome\n\ncity\nMilan\n",
       {{"1", "", ""}, {"city", "", ""}, {"Milan", "", ""}},
       {passed_over, {Loss::kShortRow, 2, ""}, {Loss::kShortRow, 3, ""}}},
      {"a field's name where a date stands is no date refused",
       "first_recorded,phone\n2000-01-01,1\n\nphone,first_recorded\n2,1999-01-01\n",
       {{"1", "", ""}, {"2", "", ""}},
       {again}},
      // Bytes past ASCII send the rows through the reader that reads a row as it comes.
      {"a header again read as it comes",
       "phone,citt\xC3\xA0\n1,Roma\n\ncitt\xC3\xA0,phone\n",
       {{"1", "", ""}},
       {passed_over, again, passed_over}},
      {"a date held back while the row may be a header, then refused",
       "phone,first_recorded,system\n\nphone,x\xC3\xA9,y\n",
       {},
       {},
       error::kBadFileMode},
      // The model reads such a row as an entry at once: both dates stored.
      {"two dates held back while the row may be a header, then stored",
       "first_recorded,last_edited,1999-01-01,2000-01-01\n"
       "1999-01-01,2000-01-01,x\xC3\xA9\n",
       {{"", "", ""}},
       {passed_over, passed_over, {Loss::kShortRow, 1, ""}}},
      {"a field beyond the header held back, then told",
       "phone\n\nphone,x,y\n",
       {{"phone", "", ""}},
       {{Loss::kIgnoredColumn, 1, ""}}},
      {"the input ending in a quoted field after names",
       "phone,system\n1,a\nphone,\"sys",
       {{"1", "a", ""}},
       {},
       error::kInputPastEnd},
      // Where a table begins anew, a header of other columns too, as Miller writes one.
      {"Miller's, with a column that is no field",
       "phone,system\n1,a\n\nphone,system,note\n2,b,x\n\nphone,system\n3,c\n",
       {{"1", "a", ""}, {"2", "b", ""}, {"3", "c", ""}},
       {again, passed_over, again}},
      {"a row of data after an empty line that names a field in one place: data",
       "phone,system,sysop\n1,a,b\n\n555-0100,Harbor,Sysop\n",
       {{"1", "a", "b"}, {"555-0100", "Harbor", "Sysop"}},
       {}},
      {"half names after an empty line, but an empty field: data",
       "phone,system\n1,a\n\nphone,\n",
       {{"1", "a", ""}, {"phone", "", ""}},
       {}},
      // cat of two files: a byte order mark or a "sep=" line begins the second.
      {"cat of two files with byte order marks",
       "\xEF\xBB\xBFphone,system\r\n1,a\r\n\xEF\xBB\xBFphone,system\r\n2,b\r\n",
       {{"1", "a", ""}, {"2", "b", ""}},
       {again}},
      {"cat of two files with byte order marks and other columns",
       "\xEF\xBB\xBFphone,system\r\n1,a\r\n\xEF\xBB\xBFsysop,phone,city\r\nc,2,Rome\r\n",
       {{"1", "a", ""}, {"2", "", "c"}},
       {again, passed_over}},
      {"a byte order mark before an empty line",
       "phone\n1\n\xEF\xBB\xBF\n2\n",
       {{"1", "", ""}, {"2", "", ""}},
       {}},
      {"a byte order mark and an empty line: the row after them alone begins anew",
       "phone,system\n1,a\n\xEF\xBB\xBF\nx,y\nsysop,phone\n",
       {{"1", "a", ""}, {"x", "y", ""}, {"sysop", "phone", ""}},
       {}},
      {"two byte order marks in a row, and a sep= line after one",
       "phone,system\n1,a\n\xEF\xBB\xBF\xEF\xBB\xBF,b\n\xEF\xBB\xBFsep=;\n\xEF\xBB\xBF;c\n",
       {{"1", "a", ""}, {"", "b", ""}, {"", "c", ""}},
       {}},
      {"cat of two files that declare their separators",
       "sep=;\r\nphone;system\r\n1;a\r\nsep=,\r\nphone,system\r\n2,b\r\n",
       {{"1", "a", ""}, {"2", "b", ""}},
       {again}},
      {"a sep= line among the rows of one column",
       "phone\n1\nsep=;\nphone\n2\n",
       {{"1", "", ""}, {"2", "", ""}},
       {again}},
      {"cat of two files whose columns stand in other places",
       "phone,system\n1,a\nsystem,phone\nb,2\n",
       {{"1", "a", ""}, {"2", "b", ""}},
       {again}},
      // The separator is found from the first record read by all three; the header is then
      // read by the one found, in which a quote after a comma inside a name is a quote.
      {"a header parted by semicolons ends at its line's end",
       "System Name;Sysop Name;Notes,\"a\r\nb\"\r\nded;BBS Software\n",
       {{"", "b\"", ""}, {"", "ded", "BBS Software"}},
       {passed_over, {Loss::kShortRow, 1, ""}, {Loss::kShortRow, 2, ""}}},
      // Entries are numbered without the header again.
      {"what is told after it names the entry by its number",
       "phone,system\n1,a\n\nsystem,phone\n" + std::string(31, 'b') + ",2\n",
       {{"1", "a", ""}, {"2", std::string(30, 'b'), ""}},
       {again, {Loss::kTextCut, 2, "system"}}},
  };
  for (const Case& c : cases) {
    ImportStamp stamp;
    const Outcome got = fuzzing::Read<CsvSource>(c.csv, stamp);
    const Outcome expected = fuzzing::ModelCsv(c.csv, stamp);
    EXPECT_EQ(got.failure, c.failure) << c.what;
    EXPECT_TRUE(got.told == c.told) << c.what;
    ASSERT_EQ(got.entries.size(), c.entries.size()) << c.what;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(Text(got.entries[i], kPhoneNumber), c.entries[i][0]) << c.what << ", entry " << i;
      EXPECT_EQ(Text(got.entries[i], kSystemName), c.entries[i][1]) << c.what << ", entry " << i;
      EXPECT_EQ(Text(got.entries[i], kSysopName), c.entries[i][2]) << c.what << ", entry " << i;
    }
    EXPECT_EQ(expected.failure, got.failure) << c.what << ", the model";
    EXPECT_TRUE(expected.entries == got.entries) << c.what << ", the model";
    EXPECT_TRUE(expected.told == got.told) << c.what << ", the model";
  }
}

// A header again is named as written, and tells its columns that are no field as the first
// header does: a column dropped is never dropped without a word.
TEST(CsvHeaders, AHeaderAgainTellsItsColumnsThatAreNoField) {
  const std::string csv = "phone,system\r\n1,a\r\n\r\nPhone,system,note\r\n2,b,x\r\n";
  const testing::Outcome got = testing::ReadThrough<CsvSource>(csv);
  ASSERT_EQ(got.entries.size(), 2u);
  ASSERT_EQ(got.messages.size(), 2u);
  EXPECT_EQ(got.messages[0], "line 4: a header again (Phone, system, note)");
  EXPECT_EQ(got.messages[1], "the column \"note\" is no field of a list");
}

// Columns as Miller and pandas flatten JSON Lines' "areas": a text field's length byte and
// whole area, stored as JSON Lines stores them, the reader and the model of CSV alike.
TEST(CsvHeaders, ColumnsOfAreasGiveTheFieldsTheirAreasAsJsonLinesDoes) {
  const std::string header = "sysop,areas.sysop.length,areas.sysop.area\n";
  const std::string nul = "\xE2\x90\x80";  // U+2400, the glyph a NUL byte is written as
  struct Case {
    const char* what;
    std::string csv;
    std::string area;  // the first seven bytes of the sysop's field
    unsigned length;
    ErrorNumber failure = 0;
  };
  const Case cases[] = {
      {"an area and its length", header + "Bob,3,Bob" + nul + "\n",
       "Bob" + std::string(1, '\0') + "   ", 3},
      {"the text left out", "areas.sysop.length,areas.sysop.area\n3,Bob" + nul + "\n",
       "Bob" + std::string(1, '\0') + "   ", 3},
      {"a text unlike the area: an edit", header + "Rob,3,Bob" + nul + "\n", "Rob    ", 3},
      {"both empty: no area", header + "Rob,,\n", "Rob    ", 3},
      {"an empty area beside a length: blanks", "areas.sysop.length,areas.sysop.area\n5,\n",
       "       ", 5},
      {"an empty text beside an area: an edit", header + ",3,Bob\n", "       ", 0},
      {"a length with a fraction of zeros, as pandas writes it",
       header + "Bob,3.0,Bob" + nul + "\n", "Bob" + std::string(1, '\0') + "   ", 3},
      {"in other names and places",
       "Areas.Sysop Name.AREA,phone,AREAS.sysop.Length\nBob" + nul + ",1,3\n",
       "Bob" + std::string(1, '\0') + "   ", 3},
      // An area is read as it stands: no writer here guards one.
      {"an area beginning as a formula", "areas.sysop.length,areas.sysop.area\n2,'+\n", "'+     ",
       2},
      {"an area without its length", header + "Bob,,Bob\n", "", 0, error::kBadFileMode},
      {"a length that is none", header + "Bob,x,Bob\n", "", 0, error::kBadFileMode},
      {"a length past a byte", header + "Bob,256,Bob\n", "", 0, error::kBadFileMode},
      {"an area's column named twice", header.substr(0, header.size() - 1) + ",Areas.Sysop.Area\n",
       "", 0, error::kBadFileMode},
  };
  for (const Case& c : cases) {
    ImportStamp stamp;
    const Outcome got = fuzzing::Read<CsvSource>(c.csv, stamp);
    const Outcome expected = fuzzing::ModelCsv(c.csv, stamp);
    EXPECT_EQ(got.failure, c.failure) << c.what;
    EXPECT_EQ(expected.failure, got.failure) << c.what << ", the model";
    EXPECT_TRUE(expected.entries == got.entries) << c.what << ", the model";
    EXPECT_TRUE(expected.told == got.told) << c.what << ", the model";
    if (c.failure != 0) continue;
    ASSERT_EQ(got.entries.size(), 1u) << c.what;
    ListRecord entry;
    std::copy(got.entries[0].begin(), got.entries[0].end(), entry.bytes.begin());
    EXPECT_EQ(std::string(entry.Characters(kSysopName)).substr(0, 7), c.area) << c.what;
    EXPECT_EQ(entry.LengthByte(kSysopName), c.length) << c.what;
  }
  // The refusals name what they refuse.
  EXPECT_EQ(testing::ReadThrough<CsvSource>(header + "Bob,,Bob\n").detail,
            "entry 1, areas.sysop: an area needs its length and its area (its length is empty)");
  EXPECT_EQ(testing::ReadThrough<CsvSource>(header + "Bob,x1,Bob\n").detail,
            "entry 1, areas.sysop.length: not a number from 0 to 255: \"x1\"");
}

// A column named twice is named as written, two names of one field both; a name whose
// words a quoted line break parts is the name with a blank there; and a header whose first
// record goes on over lines is recognised by that record.
TEST(CsvHeaders, NamesAreReadAsAHeaderWritesThem) {
  const std::pair<std::string, std::string> twice[] = {
      {"Phone,Modem Speed,Baud\n1,2,3\n",
       R"(line 1: the columns "Modem Speed" and "Baud" both name speed)"},
      {"phone,phone\n", "line 1: the column \"phone\" comes twice"},
      {"sysop,areas.sysop.length,Areas.Sysop.Length\n",
       "line 1: the columns \"areas.sysop.length\" and \"Areas.Sysop.Length\" both name "
       "areas.sysop.length"},
  };
  for (const auto& [csv, detail] : twice) {
    const testing::Outcome got = testing::ReadThrough<CsvSource>(csv);
    EXPECT_EQ(got.number, error::kBadFileMode) << csv;
    EXPECT_EQ(got.detail, detail) << csv;
  }
  EXPECT_EQ(ColumnNamed("Phone\nNumber"), Column::kPhone);
  EXPECT_EQ(ColumnNamed("Sysop\r\nName"), Column::kSysop);
  for (const std::string csv :
       {"\"Phone\nNumber\",system\n555,Harbor\n", "\"Notes\nmore\";phone;system\nx;555;Harbor\n"}) {
    EXPECT_EQ(LooksLikeCsv({csv, true}), Likeness::kPlainly) << csv;
    const testing::Outcome got = testing::ReadThrough<CsvSource>(csv);
    ASSERT_EQ(got.entries.size(), 1u) << csv;
    EXPECT_EQ(Text(got.entries[0], kPhoneNumber), "555") << csv;
    EXPECT_EQ(Text(got.entries[0], kSystemName), "Harbor") << csv;
    ImportStamp stamp;
    EXPECT_TRUE(fuzzing::ModelCsv(csv, stamp).entries ==
                fuzzing::Read<CsvSource>(csv, stamp).entries)
        << csv;
  }
}

}  // namespace
}  // namespace vorn
