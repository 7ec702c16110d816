// The text formats' readers and the values they share: ISO dates, the columns, the write
// rule and the defaults of an entry built from text.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "formats/csv/csv_source.h"
#include "formats/jsonl/jsonl_source.h"
#include "platform/numbered_error.h"
#include "support/entry_bytes.h"
#include "support/raised.h"
#include "support/reading.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "text/columns.h"
#include "text/entry_builder.h"
#include "text/iso_date.h"
#include "text/json_written_line.h"

namespace vorn {
namespace {

TEST(IsoDate, WritesAndReadsEveryStampTheFormatHolds) {
  struct Case {
    Timestamp stamp;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00"},
      {845819130, "1996-10-20T13:45:30"},
      {-1, "1969-12-31T23:59:59"},
      {951782400, "2000-02-29T00:00:00"},
      {-2147483647 - 1, "1901-12-13T20:45:52"},
      {2147483647, "2038-01-19T03:14:07"},
  };
  for (const Case& c : cases) {
    char out[kIsoDateSize];
    EXPECT_EQ(std::string(out, PutIsoDate(out, c.stamp)), c.text);
    EXPECT_EQ(ParseIsoDate(c.text), c.stamp) << c.text;
  }
  EXPECT_EQ(ParseIsoDate("1996-10-20 13:45:30"), 845819130);  // a blank for the T
}

TEST(IsoDate, RefusesWhatIsNotADateAndOverflowsPastTheStamps) {
  for (const char* text :
       {"", "1996-10-2", "1996-10-20T13:45", "1996-13-01T00:00:00", "1996-02-30T00:00:00",
        "1997-02-29T00:00:00", "1996-10-20T24:00:00", "1996-10-20T13:60:00", "1996-10-20T13:45:60",
        "1996/10/20T13:45:30", "19x6-10-20T13:45:30", "1996-10-20T13:45:30X",
        "1996-10-20T13:45:30.", "1996-10-20T13:45:30+2", "1996-10-20T13:45:30+24:00",
        "1996-10-20T13:45:30+02:60", "1996-10-20T13:45:30 Z", "1996-10-20 ", "1996-10-20T"}) {
    EXPECT_FALSE(ParseIsoDate(text)) << text;
  }
  for (const char* text : {"2038-01-19T03:14:08", "1901-12-13T20:45:51", "9999-12-31T23:59:59"}) {
    try {
      ParseIsoDate(text);
      ADD_FAILURE() << text;
    } catch (const NumberedError& failure) {
      EXPECT_EQ(failure.number(), error::kMathOverflow) << text;
    }
  }
}

TEST(HoldsOnlyItsText, IsWhatTheWriteRuleMakesOfAText) {
  testing::EntryFields fields;
  ListRecord entry;
  const auto with = [&](const testing::EntryFields& f) {
    const std::string bytes = testing::EntryBytes(f);
    std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());
    return HoldsOnlyItsText(entry, kPhoneNumber,
                            BlockClasses<>(entry.bytes.data(), entry.bytes.size()));
  };
  EXPECT_TRUE(with(fields));
  fields.filler = '\0';
  EXPECT_FALSE(with(fields));  // zero bytes after the text
  fields.filler = ' ';
  fields.phone_length = 3;
  EXPECT_FALSE(with(fields));  // the text goes on past its length byte
  fields.phone = "555 ";
  fields.phone_length = 4;
  EXPECT_FALSE(with(fields));  // a blank at its end counted
  fields.phone = "";
  fields.phone_length = 0;
  EXPECT_TRUE(with(fields));
  fields.phone_length = 21;
  EXPECT_FALSE(with(fields));  // beyond the area

  // Every field of random entries of blanks, letters and zero bytes, against the rule said
  // plainly: the area trimmed of its trailing blanks is as long as the length byte says.
  std::mt19937 random(1996);
  for (int round = 0; round < 2000; ++round) {
    for (auto& byte : entry.bytes) byte = " a\0"[random() % 3];
    for (const CountedText field : kTextFields) {
      // Mostly near the text's end, sometimes past the area.
      const auto trimmed = TrimmedLength(entry.Characters(field));
      const std::size_t length = random() % 4 == 0 ? random() % 256 : trimmed + random() % 3;
      entry.SetLengthByte(field, static_cast<std::uint8_t>(std::min<std::size_t>(length, 255)));
    }
    const BlockClasses<> classes(entry.bytes.data(), entry.bytes.size());
    for (const CountedText field : kTextFields) {
      EXPECT_EQ(HoldsOnlyItsText(entry, field, classes),
                TrimmedLength(entry.Characters(field)) == entry.LengthByte(field))
          << "field at " << field.offset << ", round " << round;
    }
  }
}

using testing::Recording;
using testing::Told;

// Reads every entry of `text` through a source made by `make`.
template <typename Source>
std::vector<ListRecord> ReadAll(const std::string& text, Recording& warnings) {
  testing::TempDir dir;
  testing::WriteFile(dir / "input", text);
  InputFile input = InputFile::Open((dir / "input").string(), "input");
  ImportStamp stamp;
  Source source(input, stamp, warnings);
  std::vector<ListRecord> entries;
  while (source.HasNext()) entries.push_back(*source.Next());
  return entries;
}

std::string Text(const ListRecord& entry, CountedText field) {
  return std::string(TextOf(entry, field));
}

// An entry read from text stores the stamp its date names, at every moment of the range in
// steps of a little over a day (the time of day moves on with each), edges included.
TEST(IsoDate, AnEntryStoresTheStampItsDateNames) {
  ImportStamp stamp;
  Recording warnings;
  const std::string input = "input";  // the builder keeps the name
  EntryBuilder builder(stamp, warnings, input);
  std::vector<std::int64_t> moments{-2147483647 - 1, -1, 0, 951782400, 2147483647};
  for (std::int64_t moment = -2147483647 - 1; moment <= 2147483647; moment += 86400 + 3607) {
    moments.push_back(moment);
  }
  for (const std::int64_t moment : moments) {
    const auto expected = static_cast<Timestamp>(moment);
    char text[kIsoDateSize];
    const std::string_view date(text, static_cast<std::size_t>(PutIsoDate(text, expected) - text));
    builder.Begin(1);
    builder.SetDate(Column::kLastEdited, date);
    ASSERT_EQ(builder.Finish().Stamp(kLastDateEdited), expected) << date;
  }
}

TEST(CsvSource, ReadsColumnsByNameAndFieldsAsRfc4180HasThem) {
  Recording warnings;
  const auto entries = ReadAll<CsvSource>(
      "\xEF\xBB\xBFSystem,phone,notes,first_recorded\r\n"
      "\"Harbor, \"\"the\"\" board\",555-0100,x,1996-10-20T13:45:30\r\n"
      "\n"
      "\"Two\nlines\",,,\n"
      "Caf\xc3\xa9 \xe2\x82\xac,1-2\n",
      warnings);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Text(entries[0], kSystemName), "Harbor, \"the\" board");
  EXPECT_EQ(Text(entries[0], kPhoneNumber), "555-0100");
  EXPECT_EQ(entries[0].Stamp(kFirstDateRecorded), 845819130);
  EXPECT_EQ(Text(entries[1], kSystemName), "Two\nlines");
  EXPECT_EQ(Text(entries[1], kPhoneNumber), "");
  EXPECT_EQ(Text(entries[2], kSystemName), "Caf\x82 ?");
  // What no column gives: empty texts, the import's stamp, the program's name.
  EXPECT_EQ(Text(entries[2], kSysopName), "");
  EXPECT_EQ(entries[2].Stamp(kFirstDateRecorded), entries[2].Stamp(kLastDateEdited));
  EXPECT_EQ(Text(entries[2], kAddedBy), "VORN v1.10.CW");
  ASSERT_EQ(warnings.told.size(), 3u);
  EXPECT_EQ(warnings.told[0].loss, Loss::kIgnoredColumn);  // "notes"
  EXPECT_EQ(warnings.told[1].loss, Loss::kShortRow);       // two fields of four
  EXPECT_EQ(warnings.told[1].entry, 3u);
  EXPECT_EQ(warnings.told[2].loss, Loss::kNoByteForCharacter);
  EXPECT_EQ(warnings.told[2].entry, 3u);
  EXPECT_EQ(warnings.told[2].field, "system");
}

TEST(CsvSource, TellsOfCutTextsAndFieldsBeyondTheHeader) {
  Recording warnings;
  const auto entries =
      ReadAll<CsvSource>("speed,added_by\r\n28800,\r\n9600,Someone,extra\r\n", warnings);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::string(entries[0].Characters(kMaxModemSpeed)), "2880");
  EXPECT_EQ(entries[0].LengthByte(kMaxModemSpeed), 4);
  EXPECT_EQ(Text(entries[0], kAddedBy), "");  // an empty field is an empty text
  ASSERT_EQ(warnings.told.size(), 2u);
  EXPECT_EQ(warnings.told[0].loss, Loss::kTextCut);
  EXPECT_EQ(warnings.told[0].field, "speed");
  EXPECT_EQ(warnings.told[1].loss, Loss::kIgnoredColumn);
  EXPECT_EQ(warnings.told[1].entry, 2u);
}

// Rows of plain ASCII are taken whole from the buffer; those with anything more (a quote
// inside a field, a CR, a byte from 80h on, a field beyond the header, a text too long)
// are read field by field. Both must give the same fields.
TEST(CsvSource, ReadsEveryKindOfRowAlike) {
  struct Case {
    std::string row;
    std::string phone, system;
  };
  const Case cases[] = {
      {"555,Harbor", "555", "Harbor"},
      {R"("555","Harbor, East")", "555", "Harbor, East"},
      {R"("","")", "", ""},
      {R"("5""5",x)", "5\"5", "x"},
      {"\"two\r\nlines\",x", "two\r\nlines", "x"},
      {"5\r5,x", "5", ""},  // a CR ends the row
      {"555,Caf\xc3\xa9", "555", "Caf\x82"},
      {"555,Harbor,,,", "555", "Harbor"},
      {"123456789012345678901234,x", "12345678901234567890", "x"},
      {"555", "555", ""},
      {"\"5,5\"" + std::string(40, ' ') + ",\"" + std::string(20, ',') + "\"", "5,5",
       std::string(20, ',')},
  };
  for (const std::string line_end : {"\n", "\r\n"}) {
    for (const Case& c : cases) {
      Recording warnings;
      const auto entries = ReadAll<CsvSource>("phone,system\n" + c.row + line_end, warnings);
      ASSERT_GE(entries.size(), 1u) << c.row;
      EXPECT_EQ(Text(entries[0], kPhoneNumber), c.phone) << c.row;
      EXPECT_EQ(Text(entries[0], kSystemName), c.system) << c.row;
    }
  }
}

TEST(CsvSource, RefusesWhatIsNotCsvOfAList) {
  Recording warnings;
  const auto read = [&](const std::string& text) {
    return testing::NumberRaisedBy([&] { ReadAll<CsvSource>(text, warnings); });
  };
  EXPECT_EQ(read("phone\r\n\"never closed\r\n"), error::kInputPastEnd);
  EXPECT_EQ(read("phone,Phone\r\nx,y\r\n"), error::kBadFileMode);
  EXPECT_EQ(read("first_recorded\r\n20 October 1996\r\n"), error::kBadFileMode);
  EXPECT_EQ(read("first_recorded\r\n2038-01-19T03:14:08\r\n"), error::kMathOverflow);
  EXPECT_EQ(read(""), 0);  // no header, no entries
  // A header that names no field is no CSV of a list, whatever its rows hold.
  for (const char* text : {"name,number\r\nHarbor,555\r\n", "id\r\n", "\"\"\r\n1\r\n"}) {
    EXPECT_EQ(read(text), error::kBadFileMode) << text;
  }
}

// Spreadsheets in many places save CSV with semicolons or tabs: the separator is the one
// whose fields of the header's first line name the most columns, comma on a tie.
TEST(CsvSource, FindsTheSeparatorFromTheHeader) {
  struct Case {
    const char* text;
    const char* system;  // of the first row
    const char* speed;
  };
  const Case cases[] = {
      {"system;speed\r\nCaf, Bar;2400\r\n", "Caf, Bar", "2400"},
      {"system\tspeed\r\nCaf; Bar\t2400\r\n", "Caf; Bar", "2400"},
      {"\"system\";\"speed\"\r\n\"a;b\";9600\r\n", "a;b", "9600"},
      {"system,speed,x;sysop\r\nA,2400,q;z\r\n", "A", "2400"},  // two against one: comma
      {"system;speed;x,sysop\r\nA;2400;q,z\r\n", "A", "2400"},  // two against one: semicolon
      {"system\r\nA;B,C\r\n", "A;B", ""},                       // a tie: comma
      {"\xEF\xBB\xBF\r\n\r\nsystem;speed\nA;1\n", "A", "1"},
  };
  for (const Case& c : cases) {
    Recording warnings;
    const auto entries = ReadAll<CsvSource>(c.text, warnings);
    ASSERT_EQ(entries.size(), 1u) << c.text;
    EXPECT_EQ(Text(entries[0], kSystemName), c.system) << c.text;
    EXPECT_EQ(Text(entries[0], kMaxModemSpeed), c.speed) << c.text;
  }
}

// A date that is none is named alike whichever way its row is read: a row of ASCII at once,
// one with a character to decode field by field.
TEST(CsvSource, NamesADateThatIsNoneAlikeInEveryRow) {
  const std::string date = "2001-02-29T00:00:00" + std::string(60, 'x');
  const std::string named = "\"" + date.substr(0, 64) + "...\"";
  for (const std::string system : {"Harbor", "Caf\xc3\xa9", "\"Harbor\nEast\""}) {
    Recording warnings;
    try {
      std::string text = "system,first_recorded\n";
      text.append(system).append(",").append(date).append("\n");
      ReadAll<CsvSource>(text, warnings);
      ADD_FAILURE() << system << ": no failure";
    } catch (const NumberedError& failure) {
      EXPECT_EQ(failure.number(), error::kBadFileMode) << system;
      EXPECT_TRUE(failure.detail().ends_with(named)) << system << ": " << failure.detail();
    }
  }
}

// Only the columns that name fields are remembered, however wide the header is; each row's
// fields still land in their own columns.
TEST(CsvSource, FindsItsColumnsInAWideHeader) {
  Recording warnings;
  std::string header, row;
  for (int i = 0; i < 50000; ++i) {
    header += "x,";
    row += std::to_string(i) + ",";
  }
  const auto entries = ReadAll<CsvSource>(
      header + "software,y,phone\r\n" + row + "BBSx,-,555\r\n" + row + "\r\n", warnings);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Text(entries[0], kSoftware), "BBSx");
  EXPECT_EQ(Text(entries[0], kPhoneNumber), "555");
  EXPECT_EQ(Text(entries[1], kSoftware), "");
  EXPECT_EQ(Text(entries[1], kPhoneNumber), "");
  // However many blanks stand before a name.
  const auto padded = ReadAll<CsvSource>(std::string(300, ' ') + "phone\r\n555\r\n", warnings);
  ASSERT_EQ(padded.size(), 1u);
  EXPECT_EQ(Text(padded[0], kPhoneNumber), "555");
}

TEST(JsonlSource, ReadsMembersInAnyOrderWithEscapesAndAbsentValues) {
  Recording warnings;
  const auto entries = ReadAll<JsonlSource>(
      "{\"system\":\"Caf\\u00e9 \\ud83d\\ude00\",\"phone\":\"555\\t0100\",\"x\":[1,{\"y\":null}],"
      "\"first_recorded\":\"1996-10-20T13:45:30\",\"added_by\":null}\r\n"
      "   \n"
      "{\"sysop\":\"A \\\"quoted\\\" name\"}",
      warnings);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Text(entries[0], kSystemName), "Caf\x82 ?");
  EXPECT_EQ(Text(entries[0], kPhoneNumber), "555\t0100");
  EXPECT_EQ(entries[0].Stamp(kFirstDateRecorded), 845819130);
  EXPECT_EQ(Text(entries[0], kAddedBy), "VORN v1.10.CW");
  EXPECT_EQ(Text(entries[1], kSysopName), "A \"quoted\" name");
  ASSERT_EQ(warnings.told.size(), 2u);
  // A member is passed over as it comes; a text's losses are told once its entry is read.
  EXPECT_EQ(warnings.told[0].loss, Loss::kIgnoredColumn);       // "x"
  EXPECT_EQ(warnings.told[1].loss, Loss::kNoByteForCharacter);  // the emoji
}

// Each character keeps its place: an escape ends a UTF-8 character cut short before it,
// and a lone high surrogate does not keep the pair after it from being one.
TEST(JsonlSource, EscapesKeepTheirPlaceBesideBrokenCharacters) {
  struct Case {
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"\xC7\\u0041", "?A"},      {"\xC3\\n\xA9", "?\n?"},   {R"(\uD800\uD800\uDC00)", "??"},
      {R"(\uD83D\uDE00x)", "?x"}, {R"(\uDC00\uD800)", "??"},
  };
  for (const Case& c : cases) {
    Recording warnings;
    const auto entries =
        ReadAll<JsonlSource>(R"({"sysop":")" + std::string(c.value) + "\"}\n", warnings);
    ASSERT_EQ(entries.size(), 1u) << c.value;
    EXPECT_EQ(Text(entries[0], kSysopName), c.text) << c.value;
  }
}

TEST(JsonlSource, AreasGiveFieldsTheirWholeAreasAndLengthBytes) {
  Recording warnings;
  const auto entries = ReadAll<JsonlSource>(
      "{\"areas\":{\"phone\":{\"area\":"
      "\"555\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400"
      "\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\",\"length\":200}},"
      "\"phone\":\"555\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400"
      "\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\\u2400\"}\n",
      warnings);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(entries[0].Characters(kPhoneNumber)), "555" + std::string(17, '\0'));
  EXPECT_EQ(entries[0].LengthByte(kPhoneNumber), 200);
  // A length byte past its area is a damaged entry, told of as the list's own reader does.
  EXPECT_EQ(warnings.told, (std::vector<Told>{{Loss::kDamagedEntry, 1, "phone"}}));
}

// A tool that holds numbers as floating point may write a length byte as 3.0 or 3e0: any
// spelling of a whole number from 0 to 255 is that number, and anything else is refused
// as what it is not.
TEST(JsonlSource, ALengthIsAWholeNumberHoweverJsonSpellsIt) {
  struct Case {
    const char* length;
    int expected;  // -1: refused
  };
  const Case cases[] = {
      {"0", 0},
      {"255", 255},
      {"1.0", 1},
      {"1e0", 1},
      {"2.0e0", 2},
      {"0.2e1", 2},
      {"200E-2", 2},
      {"2E+2", 200},
      {"25500e-2", 255},
      {"0.0", 0},
      {"-0", 0},
      {"0e99999999999999999999", 0},
      {"1.5", -1},
      {"256.0", -1},
      {"2.56e2", -1},
      {"1e3", -1},
      {"2.5e0", -1},
      {"-1", -1},
      {"-1.0", -1},
      {"1e-99999999999999999999", -1},
      {"100000000000000000000", -1},
      {"1e99999999999999999999", -1},
      {"007", -1},
      {"1.", -1},
      {"\"5\"", -1},
      {"true", -1},
  };
  for (const Case& c : cases) {
    const std::string line =
        std::string(R"({"areas":{"phone":{"length":)") + c.length + R"(,"area":"555"}}})" + "\n";
    Recording warnings;
    std::string refusal;
    try {
      const auto entries = ReadAll<JsonlSource>(line, warnings);
      ASSERT_EQ(entries.size(), 1u) << c.length;
      EXPECT_EQ(entries[0].LengthByte(kPhoneNumber), c.expected) << c.length;
    } catch (const NumberedError& failure) {
      EXPECT_EQ(failure.number(), error::kBadFileMode) << c.length;
      refusal = failure.detail();
    }
    if (c.expected < 0) {
      EXPECT_EQ(refusal, R"(line 1: the member "areas.phone.length": a number from 0 to 255)")
          << c.length;
    }
  }
}

// A text beside its area, in either order, that stands for other bytes than the area's
// text (its first length byte's worth) is an edit made by a tool that knows nothing of
// areas: the text is stored by the write rule in place of the area, without a word but for
// what the text itself loses. A text that stands for the same bytes keeps the area, however
// its characters are spelled.
TEST(JsonlSource, ATextUnlikeItsAreaIsAnEditThatTakesTheAreasPlace) {
  const std::string area = R"("areas":{"sysop":{"length":3,"area":"Bob   \u2400"}})";
  const std::string blanks_counted = R"("areas":{"sysop":{"length":5,"area":"Bob  \u2400"}})";
  const std::string kept = "Bob   " + std::string(1, '\0');
  struct Case {
    std::string line;
    std::string area;  // the first seven bytes of the field
    unsigned length;
    std::vector<Loss> told;
  };
  const Case cases[] = {
      {R"({"sysop":"Bob",)" + area + "}", kept, 3, {}},
      {"{" + area + R"(,"sysop":"Bob"})", kept, 3, {}},
      {"{" + area + "}", kept, 3, {}},
      {R"({"sysop":"Bo\u0062",)" + area + "}", kept, 3, {}},  // an escape spells the same
      // The length byte's text holds its trailing blanks, and a text must hold them too.
      {"{" + blanks_counted + R"(,"sysop":"Bob  "})", "Bob  " + std::string(1, '\0') + " ", 5, {}},
      {"{" + blanks_counted + R"(,"sysop":"Bob"})", "Bob    ", 3, {}},
      {"{" + area + R"(,"sysop":"Bob  "})", "Bob    ", 3, {}},
      {R"({"sysop":"Rob",)" + area + "}", "Rob    ", 3, {}},
      {"{" + area + R"(,"sysop":"Bobby"})", "Bobby  ", 5, {}},
      {"{" + area + R"(,"sysop":""})", "       ", 0, {}},
      // A text member null beside an area is the field cleared, in either order (jq's
      // .sysop=null, DuckDB's SET sysop = NULL): the empty text, an edit of a text that was
      // not empty; of an empty one, the same, the area kept.
      {R"({"sysop":null,)" + area + "}", "       ", 0, {}},
      {"{" + area + R"(,"sysop":null})", "       ", 0, {}},
      {R"({"sysop":null,"areas":{"sysop":{"length":0,"area":"   \u2400"}}})",
       "   " + std::string(1, '\0') + "   ",
       0,
       {}},
      {R"({"sysop":null,"sysop":"Bob",)" + area + "}", kept, 3, {Loss::kMemberTwice}},
      {R"({"sysop":"Bob","sysop":null,)" + area + "}", "       ", 0, {Loss::kMemberTwice}},
      // A text longer than the field is an edit, though its first thirty characters agree
      // with the area; what it loses is told.
      {R"({"sysop":"Bob)" + std::string(27, ' ') + R"(and more",)" + area + "}",
       "Bob    ",
       3,
       {Loss::kTextCut}},
      {"{" + area + R"(,"sysop":"Bob)" + std::string(27, ' ') + R"(and more"})",
       "Bob    ",
       3,
       {Loss::kTextCut}},
      // So is a character the area cannot hold, though the ? stored for it agrees.
      {R"({"sysop":"B\u20acb","areas":{"sysop":{"length":3,"area":"B?b"}}})",
       "B?b    ",
       3,
       {Loss::kNoByteForCharacter}},
      {R"({"areas":{"sysop":{"length":3,"area":"B?b"}},"sysop":"B\u20acb"})",
       "B?b    ",
       3,
       {Loss::kNoByteForCharacter}},
      // A text given again, or areas given again, take the place of the ones before.
      {R"({"sysop":"Rob",)" + area + R"(,"sysop":"Bob"})", kept, 3, {Loss::kMemberTwice}},
      {R"({"sysop":"Rob",)" + area + R"(,"areas":null})", "Rob    ", 3, {Loss::kMemberTwice}},
      // An area null, or both its members null, is an area not given, as DuckDB writes the
      // areas an entry lacks: the text alone, or an absent value.
      {R"({"sysop":"Rob","areas":{"sysop":null}})", "Rob    ", 3, {}},
      {R"({"areas":{"sysop":null},"sysop":"Rob"})", "Rob    ", 3, {}},
      {R"({"areas":{"sysop":{"length":null,"area":null}},"sysop":"Rob"})", "Rob    ", 3, {}},
      {R"({"areas":{"sysop":{}}})", "       ", 0, {}},
      // So is one whose members are both empty, as Miller writes a table's empty cells.
      {R"({"areas":{"sysop":{"length":"","area":""}},"sysop":"Rob"})", "Rob    ", 3, {}},
      {"{" + area.substr(0, area.size() - 1) + R"(,"sysop":null},"sysop":"Rob"})",
       "Rob    ",
       3,
       {Loss::kMemberTwice}},
  };
  for (const Case& c : cases) {
    Recording warnings;
    const auto entries = ReadAll<JsonlSource>(c.line + "\n", warnings);
    ASSERT_EQ(entries.size(), 1u) << c.line;
    EXPECT_EQ(std::string(entries[0].Characters(kSysopName)).substr(0, 7), c.area) << c.line;
    EXPECT_EQ(entries[0].LengthByte(kSysopName), c.length) << c.line;
    std::vector<Loss> told;
    for (const Told& t : warnings.told) told.push_back(t.loss);
    EXPECT_EQ(told, c.told) << c.line;
  }
  // Only the edited field leaves its area: the others hold theirs, byte for byte.
  Recording warnings;
  const auto edited = ReadAll<JsonlSource>(
      R"({"phone":"555","sysop":"Rob","areas":{"phone":{"length":3,"area":"555\u2400"},)"
      R"("sysop":{"length":3,"area":"Bob\u2400"}}})"
      "\n",
      warnings);
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(std::string(edited[0].Characters(kPhoneNumber)).substr(0, 5),
            "555" + std::string(1, '\0') + " ");
  EXPECT_EQ(std::string(edited[0].Characters(kSysopName)).substr(0, 5), "Rob  ");
  EXPECT_TRUE(warnings.told.empty());
}

TEST(JsonlSource, RefusesWhatIsNotJsonOfAList) {
  Recording warnings;
  for (const char* text :
       {"[1,2]\n", "{\"phone\":true}\n", "{\"phone\":[]}\n", "{\"first_recorded\":0}\n",
        "{\"phone\":\"a\"\n", "{\"phone\":\"a\"} x\n", "{\"phone\":\"a\tb\"}\n",
        "{\"phone\":\"\\q\"}\n", "{\"areas\":{\"phone\":{\"area\":\"x\"}}}\n",
        "{\"areas\":{\"first_recorded\":{}}}\n", "{\"last_edited\":\"soon\"}\n",
        // Values passed over are JSON all the same.
        "{\"x\":-}\n", "{\"x\":1.e}\n", "{\"x\":01}\n", "{\"x\":.5}\n", "{\"x\":tru}\n",
        "{\"x\":[1,]}\n", "{\"areas\":{\"phone\":{\"length\":07,\"area\":\"x\"}}}\n"}) {
    EXPECT_EQ(testing::NumberRaisedBy([&] { ReadAll<JsonlSource>(text, warnings); }),
              error::kBadFileMode)
        << text;
  }
  // However deep a value is nested, the reader refuses it before the stack runs out.
  for (const std::string& opening : {std::string("["), std::string("{\"a\":")}) {
    std::string deep = "{\"x\":";
    for (int i = 0; i < 100000; ++i) deep += opening;
    EXPECT_EQ(testing::NumberRaisedBy([&] { ReadAll<JsonlSource>(deep + "\n", warnings); }),
              error::kBadFileMode);
  }
}

TEST(JsonlSource, MembersPassedOverAreToldOfWithTheirEntry) {
  Recording warnings;
  const auto entries = ReadAll<JsonlSource>(
      "{\"phone\":\"1\",\"x\":[-0.5e+3,true,{\"y\":null}]}\n"
      "{\"phone\":\"2\",\"phone\":\"3\",\"sysop\":\"s\",\"sysop\":null}\n"
      "{\"areas\":{\"phone\":{\"length\":1,\"area\":\"4\",\"z\":0}}}\n",
      warnings);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Text(entries[1], kPhoneNumber), "3");  // the last of two holds
  EXPECT_EQ(Text(entries[1], kSysopName), "");     // null after a text: absent
  EXPECT_EQ(Text(entries[2], kPhoneNumber), "4");
  ASSERT_EQ(warnings.told.size(), 4u);
  const std::uint64_t told_of[] = {1, 2, 2, 3};
  const Loss kinds[] = {Loss::kIgnoredColumn, Loss::kMemberTwice, Loss::kMemberTwice,
                        Loss::kIgnoredColumn};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(warnings.told[i].loss, kinds[i]);
    EXPECT_EQ(warnings.told[i].entry, told_of[i]);
  }
}

// What other tools write for the same values, read as they mean it: a number for a text
// member is its text (an integral one written with ".0" the integer), dates with a
// fraction of a second, a zone or alone.
TEST(JsonlSource, ReadsValuesAsOtherToolsWriteThem) {
  struct Case {
    std::string member;
    CountedText field;
    std::string text;
  };
  const Case texts[] = {
      {R"("speed":2400)", kMaxModemSpeed, "2400"},
      {R"("speed":2400.0)", kMaxModemSpeed, "2400"},
      {R"("speed":-0.00)", kMaxModemSpeed, "-0"},
      {R"("speed":12.5)", kMaxModemSpeed, "12.5"},
      {R"("speed":1e3)", kMaxModemSpeed, "1e3"},
      {R"("speed":2.0E3)", kMaxModemSpeed, "2.0E"},  // cut to its field, as written
      {R"("Phone":"555")", kPhoneNumber, "555"},
      {R"(" SYSOP ":"Ada")", kSysopName, "Ada"},
  };
  for (const Case& c : texts) {
    Recording warnings;
    const auto entries = ReadAll<JsonlSource>("{" + c.member + "}\n", warnings);
    ASSERT_EQ(entries.size(), 1u) << c.member;
    EXPECT_EQ(Text(entries[0], c.field), c.text) << c.member;
  }
  struct Date {
    const char* text;
    Timestamp stamp;
    bool fraction_told;
  };
  // A zone's moment on the local clock: here universal time, and another zone after.
  const testing::ScopedTimeZone utc("UTC");
  const Date dates[] = {
      {"1996-10-20T13:45:30.000", 845819130, false},
      {"1996-10-20T13:45:30.5", 845819130, true},
      {"1996-10-20T13:45:30Z", 845819130, false},
      {"1996-10-20T15:45:30+02:00", 845819130, false},
      {"1996-10-20T08:45:30-0500", 845819130, false},
      {"1996-10-20T14:45:30.250+01", 845819130, true},
      {"1996-10-20", 845769600, false},
      {"1996-10-20t13:45:30z", 845819130, false},
  };
  for (const Date& d : dates) {
    Recording warnings;
    const auto entries =
        ReadAll<JsonlSource>(std::string(R"({"last_edited":")") + d.text + "\"}\n", warnings);
    ASSERT_EQ(entries.size(), 1u) << d.text;
    EXPECT_EQ(entries[0].Stamp(kLastDateEdited), d.stamp) << d.text;
    EXPECT_EQ(warnings.told.size(), d.fraction_told ? 1u : 0u) << d.text;
    if (d.fraction_told) {
      EXPECT_EQ(warnings.told[0].loss, Loss::kFractionOfSecond);
    }
  }
  // Central European time keeps summer time in October 1996 (UTC+2) and not in January
  // (UTC+1): the same universal moment is another local hour.
  const testing::ScopedTimeZone berlin("Europe/Berlin");
  Recording warnings;
  const auto local = ReadAll<JsonlSource>(
      R"({"first_recorded":"1996-10-20T13:45:30Z","last_edited":"1996-01-20T13:45:30Z"})"
      "\n",
      warnings);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].Stamp(kFirstDateRecorded), 845819130 + 2 * 3600);
  EXPECT_EQ(local[0].Stamp(kLastDateEdited), 822145530 + 3600);
}

// A tool that holds the speed as floating point (pandas, for a column with gaps) writes
// 2400 as 2400.0: where the text as it stands does not fit the field, an integer with a
// fraction of zeros is the integer, in CSV as in JSON. A text that fits is stored as it
// stands, so that every speed this program writes comes back as it was.
TEST(TextSources, ASpeedWrittenWithAFractionOfZerosIsItsInteger) {
  struct Case {
    const char* written;
    const char* stored;
    bool cut;
  };
  const Case cases[] = {
      {"2400.0", "2400", false}, {"300.0", "300", false},   {"9600.000000", "9600", false},
      {"0.0", "0.0", false},     {"24.0", "24.0", false},   {"2.00", "2.00", false},
      {"14400.0", "1440", true}, {"9600.5", "9600", true},  {"2400.", "2400", true},
      {"-300.0", "-300", true},  {"2400.0 ", "2400", true}, {"2.4e3.0", "2.4e", true},
      {"x2400.0", "x240", true}, {".00000", ".000", true},
  };
  for (const Case& c : cases) {
    const std::string speed = c.written;
    const std::string csv = "phone,speed\r\n1,\"" + speed + "\"\r\n";
    const std::string jsonl = R"({"phone":"1","speed":")" + speed + "\"}\n";
    for (const bool from_csv : {true, false}) {
      Recording warnings;
      const auto entries =
          from_csv ? ReadAll<CsvSource>(csv, warnings) : ReadAll<JsonlSource>(jsonl, warnings);
      ASSERT_EQ(entries.size(), 1u) << speed;
      EXPECT_EQ(Text(entries[0], kMaxModemSpeed), c.stored) << speed << (from_csv ? " in CSV" : "");
      const std::vector<Told> told =
          c.cut ? std::vector<Told>{{Loss::kTextCut, 1, "speed"}} : std::vector<Told>{};
      EXPECT_EQ(warnings.told, told) << speed << (from_csv ? " in CSV" : "");
    }
  }
  // Only the speed holds a number: another field keeps the text as it is.
  Recording warnings;
  const auto entries = ReadAll<CsvSource>("software\r\n123456.0\r\n", warnings);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Text(entries[0], kSoftware), "123456.0");
  // Beside its area, a speed that is its area's text is no edit.
  const auto beside = ReadAll<JsonlSource>(
      R"({"speed":"24.0","areas":{"speed":{"length":4,"area":"24.0"}}})"
      "\n"
      R"({"speed":"24.00","areas":{"speed":{"length":2,"area":"24\u2400\u2400"}}})"
      "\n",
      warnings);
  ASSERT_EQ(beside.size(), 2u);
  EXPECT_EQ(std::string(beside[0].Characters(kMaxModemSpeed)), "24.0");
  EXPECT_EQ(std::string(beside[1].Characters(kMaxModemSpeed)), std::string("24\0\0", 4));
  EXPECT_EQ(beside[1].LengthByte(kMaxModemSpeed), 2);
}

// A date written as a count of seconds or milliseconds since 1970 (pandas' to_json unless
// told otherwise) is refused as a date that is none, and the refusal says what it is and
// which option of the writer writes dates.
TEST(TextSources, ADateThatIsACountSince1970SaysSoAndNamesTheWritersOption) {
  const std::string said =
      R"( is a number of seconds or milliseconds since 1970, as pandas' to_json writes dates )"
      R"(unless given date_format="iso")";
  struct Case {
    std::string text;
    bool csv;
    std::string detail;
  };
  const Case cases[] = {
      {"first_recorded\r\n845819130000\r\n", true,
       R"(entry 1, first_recorded: not a date (YYYY-MM-DDTHH:MM:SS): "845819130000")" + said},
      {"last_edited\r\n845819130.5\r\n", true,
       R"(entry 1, last_edited: not a date (YYYY-MM-DDTHH:MM:SS): "845819130.5")" + said},
      {"first_recorded\r\n-100000000\r\n", true,
       R"(entry 1, first_recorded: not a date (YYYY-MM-DDTHH:MM:SS): "-100000000")" + said},
      {R"({"first_recorded":845819130000})", false,
       R"(entry 1, first_recorded: not a date (YYYY-MM-DDTHH:MM:SS): "845819130000")" + said},
      {R"({"first_recorded":"845819130"})", false,
       R"(entry 1, first_recorded: not a date (YYYY-MM-DDTHH:MM:SS): "845819130")" + said},
      // A shorter number is a year, or a date without its dashes, and no count.
      {"first_recorded\r\n19961020\r\n", true,
       R"(entry 1, first_recorded: not a date (YYYY-MM-DDTHH:MM:SS): "19961020")"},
      {R"({"first_recorded":1996})", false,
       R"(line 1: the member "first_recorded": expected a date, in a string)"},
      {R"({"first_recorded":"84581913000000"})", false,
       R"(entry 1, first_recorded: not a date (YYYY-MM-DDTHH:MM:SS): "84581913000000")"},
  };
  for (const Case& c : cases) {
    const testing::Outcome outcome = c.csv ? testing::ReadThrough<CsvSource>(c.text)
                                           : testing::ReadThrough<JsonlSource>(c.text + "\n");
    EXPECT_EQ(outcome.number, error::kBadFileMode) << c.text;
    EXPECT_EQ(outcome.detail, c.detail) << c.text;
  }
}

// A line as the writer writes it is read by a quicker way than any other line; a blank in
// front of it sends the same line the long way. Both must give the same entry, the same
// warnings and the same refusal, whatever the line holds.
TEST(JsonlSource, ALineAsWrittenReadsAsTheFullParserReadsIt) {
  const std::string dates = R"("first_recorded":"1989-01-01T00:00:00","last_edited":)"
                            R"("1990-12-08T11:32:43","added_by":)";
  const auto line = [&](const std::string& phone, const std::string& system,
                        const std::string& added_by, const std::string& areas = "") {
    return R"({"phone":")" + phone + R"(","system":")" + system +
           R"(","sysop":"Ada","description":"Files","speed":"2400","software":"Nimbus",)" + dates +
           "\"" + added_by + "\"" + areas + "}\n";
  };
  const std::string nul17 = [] {
    std::string run;
    for (int i = 0; i < 17; ++i) run += "\xE2\x90\x80";
    return run;
  }();
  const std::string lines[] = {
      line("1-783-555-9150", "The Copper Lantern", "Sysop"),
      line("", "", ""),
      line("555", "Caf\xC3\xA9 \xE2\x96\x91", "\xE2\x90\x80"),            // table glyphs, ␀
      line("555", "A system name longer than its field holds", "Sysop"),  // cut and told
      line("555", "\xE2\x82\xAC uro", "Sysop"),                           // not in the table
      line("555", "broken \xC3", "Sysop"),                                // not UTF-8
      line("555", "x", "Sysop", R"(,"areas":{"phone":{"length":3,"area":"555)" + nul17 + "\"}}"),
      line("555", "x", "Sysop",
           R"(,"areas":{"phone":{"length":200,"area":"555)" + nul17 +
               R"("},"added_by":{"length":0,"area":"Sysop    "}})"),
      line("555", "x", "Sysop", R"(,"areas":{"system":{"length":1,"area":"y"}})"),  // unlike
      line("555", "x", "Sysop", R"(,"areas":{"phone":{"length":256,"area":"5"}})"),
      line("555", "x", "Sysop", R"(,"areas":{"phone":{"length":7,"area":"555"}})"),  // short
      line("555", "x", "Sysop", R"(,"areas":{"first_recorded":{"length":1,"area":"5"}})"),
      line("555", "x", "Sysop", R"(,"areas":{})"),
      line("555", "x", "Sysop", R"(,"areas":{"sysop":{"length":3,"area":"Ada"}})") + "x",
  };
  struct Outcome {
    std::vector<std::string> entries;
    std::vector<std::tuple<Loss, std::uint64_t, std::string>> told;
    ErrorNumber number = 0;
  };
  const auto read = [](const std::string& text) {
    Outcome outcome;
    Recording warnings;
    outcome.number = testing::NumberRaisedBy([&] {
      for (const ListRecord& entry : ReadAll<JsonlSource>(text, warnings)) {
        outcome.entries.emplace_back(entry.bytes.data(), entry.bytes.size());
      }
    });
    for (const Told& told : warnings.told) {
      outcome.told.emplace_back(told.loss, told.entry, told.field);
    }
    return outcome;
  };
  for (const std::string& text : lines) {
    const Outcome quick = read(text);
    const Outcome full = read(" " + text);
    EXPECT_EQ(quick.entries, full.entries) << text;
    EXPECT_EQ(quick.told, full.told) << text;
    EXPECT_EQ(quick.number, full.number) << text;
  }
  // The lines as written do take the quick way, and the one with a blank in front does not.
  ImportStamp stamp;
  Recording warnings;
  const std::string input = "input";  // the builder keeps the name
  EntryBuilder builder(stamp, warnings, input);
  for (const std::size_t i : {0, 2, 6, 7}) {
    builder.Begin(1);
    EXPECT_TRUE(ReadWrittenLine(lines[i], builder)) << lines[i];
  }
  builder.Begin(1);
  EXPECT_FALSE(ReadWrittenLine(" " + lines[0], builder));
}

}  // namespace
}  // namespace vorn
