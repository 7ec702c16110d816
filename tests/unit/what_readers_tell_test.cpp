// What the readers of text tell of besides a field's loss: a text that goes on after the
// Ctrl-Z that ends it, a row shorter than its header, a row or object that gives nothing,
// an object cut short by the end of the input, areas given again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/csv/csv_source.h"
#include "formats/jsonl/jsonl_source.h"
#include "formats/raw/raw_source.h"
#include "support/reading.h"
#include "text/code_page.h"

namespace vorn {
namespace {

using testing::Outcome;
using testing::ReadThrough;
using testing::Told;

// Raw text as the new command line reads it by default.
class RawInUtf8 {
 public:
  // ReadCase gives ReadThrough only a type and the text, so the encoding has to be fixed inside
  // the type.
  RawInUtf8(InputFile& input, ImportStamp& stamp, Warnings& warnings)
      : source_(input, stamp, TextEncoding::kUtf8, warnings) {}
  bool HasNext() { return source_.HasNext(); }
  const ListRecord* Next() { return source_.Next(); }
  std::string WhereInputEnded() const { return source_.WhereInputEnded(); }

 private:
  RawTextSource source_;
};

enum class Format { kCsv, kJsonl, kRaw };

// One input with all that reading it must yield. Rows are filled by position and the last three
// members have defaults, so a row that expects a failure but checks no phone still has to give ""
// before the number.
struct Case {
  const char* what;
  Format format;
  std::string text;
  // Entries delivered before the end or the failure: a text whose second object is cut short still
  // counts 1.
  std::size_t entries;
  // The whole list in order, so an extra or repeated notice fails too. The number in a Told is 1
  // for the first CSV row below the header or the first JSON object, and 0 for what concerns the
  // header or the text after a Ctrl-Z.
  std::vector<Told> told;
  std::string first_phone = "";  // when the case is about a value
  // 0 stands for a reading that ends without a failure.
  ErrorNumber number = 0;
  std::string detail = "";  // a part of the failure's
};

Outcome ReadCase(const Case& c) {
  switch (c.format) {
    case Format::kCsv:
      return ReadThrough<CsvSource>(c.text);
    case Format::kJsonl:
      return ReadThrough<JsonlSource>(c.text);
    case Format::kRaw:
      return ReadThrough<RawInUtf8>(c.text);
  }
  // Reached only by a value outside the enumeration. With no default label above, compilers that
  // warn of unhandled enumerators can point out a newly added Format.
  return {};
}

// The entry starts with the phone as a length byte and its characters: 03h followed by "555" gives
// "555". Without the cast, a length above 127 could turn negative and, as a count, take the whole
// rest of the entry. The entry must not be empty, or substr throws.
std::string PhoneOf(const std::string& entry) {
  return entry.substr(1, static_cast<unsigned char>(entry[0]));
}

// The phone comes first, and the closing CR LF puts whatever a case appends, such as a Ctrl-Z, at
// the start of a line.
const std::string kRawEntry = "555\r\nHarbor\r\nAda\r\nFiles\r\n2400\r\nNimbus\r\n";

TEST(WhatReadersTell, EveryEdgeOfATextIsToldOfOrRefused) {
  // A literal is split after \x1A where a hex digit follows, because the escape would otherwise
  // swallow it. In the case of fields beyond the header's, row 1 has two extra fields but is told
  // once, and row 4, whose only extra field is empty, is not told. 03:14:07 at -05:00 is 08:14:07
  // UTC, five hours past the last second a signed 32-bit count from 1970 can hold; 23:00 on the
  // last day of 9999 at -05:00 falls in the year 10000.
  const Case cases[] = {
      {"a CSV ended by a Ctrl-Z", Format::kCsv, "phone,system\r\n1,A\r\n\x1A", 1, {}},
      {"a CSV that goes on after its Ctrl-Z",
       Format::kCsv,
       "phone,system\r\n1,A\r\n\x1A"
       "2,B\r\n",
       1,
       {{Loss::kAfterEndOfText, 0, ""}}},
      {"a row shorter than its header",
       Format::kCsv,
       "phone,system,sysop\r\n1,A\r\n2,B,C\r\n",
       2,
       {{Loss::kShortRow, 1, ""}}},
      {"rows that give no field a value",
       Format::kCsv,
       "phone,system,notes\r\n,,x\r\n\"\",\"\",\r\n2,B,\r\n",
       3,
       {{Loss::kIgnoredColumn, 0, ""},
        {Loss::kEntryWithoutValue, 1, ""},
        {Loss::kEntryWithoutValue, 2, ""}}},
      {"fields beyond the header's, told once a row",
       Format::kCsv,
       "phone\r\n1,a,b\r\n2\r\n3,,c\r\n4,\r\n",
       4,
       {{Loss::kIgnoredColumn, 1, ""}, {Loss::kIgnoredColumn, 3, ""}}},
      // No column's name is that long, though what a message shows of it looks like one.
      {"a column's name longer than a message shows",
       Format::kCsv,
       "phone" + std::string(300, ' ') + "x,system\r\n555,A\r\n",
       1,
       {{Loss::kIgnoredColumn, 0, ""}}},
      {"a column's name of many blanks around it",
       Format::kCsv,
       std::string(300, ' ') + "phone" + std::string(300, ' ') + ",system\r\n555,A\r\n",
       1,
       {},
       "555"},
      {"a separator declared before the header",
       Format::kCsv,
       "SEP=;\r\nphone;system\r\n555,1;A,B\r\n",
       1,
       {},
       "555,1"},
      {"objects that name no field after the first",
       Format::kJsonl,
       "{\"phone\":\"1\"}\n{}\n{\"x\":1}\n",
       3,
       {{Loss::kEntryWithoutValue, 2, ""},
        {Loss::kIgnoredColumn, 3, ""},
        {Loss::kEntryWithoutValue, 3, ""}}},
      {"members passed over and given twice, told each time",
       Format::kJsonl,
       "{\"phone\":\"1\",\"x\":1,\"phone\":\"1\"}\n{\"phone\":\"2\",\"x\":1}\n{\"x\":1,\"x\":2}\n",
       3,
       {{Loss::kIgnoredColumn, 1, ""},
        {Loss::kMemberTwice, 1, ""},
        {Loss::kIgnoredColumn, 2, ""},
        {Loss::kIgnoredColumn, 3, ""},
        {Loss::kIgnoredColumn, 3, ""},
        {Loss::kEntryWithoutValue, 3, ""}}},
      // An escape makes the name be read apart; it is still read whole.
      {"a member's name read with escapes, longer than a message shows",
       Format::kJsonl,
       R"({"system":"s","phone)" + std::string(60, ' ') + R"(x\u0020":"555"})" + "\n",
       1,
       {{Loss::kIgnoredColumn, 1, ""}}},
      {"a last object cut short",
       Format::kJsonl,
       "{\"phone\":\"1\"}\n{\"phone\":\"2\"",
       1,
       {},
       "",
       error::kInputPastEnd,
       "line 2: the input ends inside the object"},
      {"a last object cut short after its members",
       Format::kJsonl,
       "{\"phone\":\"1\"}\n{\"phone\":\"2\" \r",
       1,
       {},
       "",
       error::kInputPastEnd},
      {"a last line with text after its object",
       Format::kJsonl,
       "{\"phone\":\"1\"}\n{\"phone\":\"2\"}x",
       1,
       {},
       "",
       error::kBadFileMode},
      {"a date whose zone takes it past the last moment",
       Format::kJsonl,
       "{\"first_recorded\":\"2038-01-19T03:14:07-05:00\"}\n",
       0,
       {},
       "",
       error::kMathOverflow,
       "\"2038-01-19T03:14:07-05:00\" is not from"},
      {"a date of the year 9999 in a zone west",
       Format::kJsonl,
       "{\"first_recorded\":\"9999-12-31T23:00:00-05:00\"}\n",
       0,
       {},
       "",
       error::kMathOverflow},
      {"areas given again take the place of all before",
       Format::kJsonl,
       R"({"phone":"555","areas":{"phone":{"length":3,"area":"999"}},"areas":{}})"
       "\n",
       1,
       {{Loss::kMemberTwice, 1, ""}},
       "555"},
      {"areas of null", Format::kJsonl, "{\"phone\":\"555\",\"areas\":null}\n", 1, {}, "555"},
      {"raw text after a byte order mark", Format::kRaw, "\xEF\xBB\xBF" + kRawEntry, 1, {}, "555"},
      {"raw text that goes on after its Ctrl-Z",
       Format::kRaw,
       kRawEntry + "\x1A" + kRawEntry,
       1,
       {{Loss::kAfterEndOfText, 0, ""}}},
      {"raw text ended by a Ctrl-Z alone", Format::kRaw, kRawEntry + "\x1A", 1, {}},
  };
  for (const Case& c : cases) {
    const Outcome got = ReadCase(c);
    EXPECT_EQ(got.number, c.number) << c.what << ": " << got.detail;
    // An empty detail is found in any string, so rows that leave it out accept whatever the
    // failure says.
    EXPECT_NE(got.detail.find(c.detail), std::string::npos) << c.what << ": " << got.detail;
    // Fatal, unlike the checks around it, because entries[0] is read below; a mismatch ends the
    // test and the remaining cases do not run.
    ASSERT_EQ(got.entries.size(), c.entries) << c.what;
    EXPECT_EQ(got.told, c.told) << c.what;
    // An empty first_phone means "not checked", so a row cannot demand an empty phone this way,
    // and a row that sets one must expect at least one entry.
    if (!c.first_phone.empty()) {
      EXPECT_EQ(PhoneOf(got.entries[0]), c.first_phone) << c.what;
    }
  }
}

}  // namespace
}  // namespace vorn
