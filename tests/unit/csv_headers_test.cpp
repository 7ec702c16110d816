// The names of other tools' headers, and headers again among the rows: what each name
// names, and what a CSV with a second header gives, the reader and the model of CSV alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "csv_model.h"
#include "formats/csv/csv_source.h"
#include "listfile/list_record.h"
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
       {passed_over, again}},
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
       {passed_over, again}},
      {"a date held back while the row may be a header, then refused",
       "phone,first_recorded,system\n\nphone,system,x\xC3\xA9\n",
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
       "phone\n\nphone,system,x\n",
       {{"phone", "", ""}},
       {{Loss::kIgnoredColumn, 1, ""}}},
      {"the input ending in a quoted field after names",
       "phone,system\n1,a\nphone,\"sys",
       {{"1", "a", ""}},
       {},
       error::kInputPastEnd},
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

}  // namespace
}  // namespace vorn
