// What the writers of tables and of JSON make of TSV's texts and of the switches a user may
// turn on (LF line ends, JSON without areas), each sink made by the registry from a Writing
// as a conversion makes it, and what it writes read back by the readers of the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/csv/csv_source.h"
#include "formats/format.h"
#include "formats/registry.h"
#include "fuzz_support.h"
#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "support/reading.h"
#include "text/code_page.h"
#include "text_source_checks.h"

namespace vorn {
namespace {

using testing::Recording;
using testing::Told;

// An entry of empty texts but `text` in the system's field, with the write rule's length.
std::string EntryWithSystem(std::string_view text) {
  ListRecord entry;
  for (const CountedText each : kTextFields) StoreText(entry, each, "");
  StoreText(entry, kSystemName, text);
  return {entry.bytes.data(), entry.bytes.size()};
}

// An entry whose phone and system hold more than their texts: NUL filler, and a length byte
// short of the phone's text.
std::string EntryWithAreas() {
  ListRecord entry;
  for (const CountedText each : kTextFields) StoreText(entry, each, "");
  StoreText(entry, kPhoneNumber, "555-0199");
  entry.SetLengthByte(kPhoneNumber, 3);
  StoreText(entry, kSystemName, "Harbor");
  entry.CharacterArea(kSystemName)[7] = '\0';
  return {entry.bytes.data(), entry.bytes.size()};
}

struct Input {
  std::string name;
  std::vector<std::string> entries;
};

struct WrittenText {
  std::string text;
  std::vector<Told> told;
};

// The switches of a Writing; the rest of it is WriteThrough's.
struct Switches {
  bool formula_guard = true;
  bool lf_line_ends = false;
  bool without_areas = false;
};

// `inputs` written one after the other by the sink the registry makes for the format named
// `format` with `switches`; `warnings` hears what it tells when given, else a recording that
// the result keeps. A failure ends the writing, what came before it kept, as a failed run
// leaves it.
WrittenText WriteThrough(std::string_view format, const std::vector<Input>& inputs,
                         Switches switches, Warnings* warnings = nullptr) {
  fuzzing::MemoryFile file;
  Recording recording;
  {
    OutputFile out(file.OpenForWriting(), "written");
    const std::unique_ptr<EntrySink> sink =
        FormatNamed(format)->make_sink({.output = out,
                                        .encoding = TextEncoding::kUtf8,
                                        .terminal = false,
                                        .warnings = warnings != nullptr ? *warnings : recording,
                                        .formula_guard = switches.formula_guard,
                                        .tell = {},
                                        .lf_line_ends = switches.lf_line_ends,
                                        .without_areas = switches.without_areas});
    try {
      for (const Input& input : inputs) {
        sink->BeginInput(input.name, false);
        for (const std::string& bytes : input.entries) {
          ListRecord entry;
          std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());
          sink->Write(entry);
        }
      }
      sink->Finish();
    } catch (const NumberedError&) {
    }
    out.Close();
  }
  return {file.Contents(), recording.told};
}

std::string Utf8(std::string_view cp437) {
  std::string text;
  for (const char byte : cp437) {
    const Utf8Glyph& glyph = kUtf8Glyphs[static_cast<unsigned char>(byte)];
    text.append(glyph.bytes.data(), glyph.length);
  }
  return text;
}

// A reader of TSV that knows quotes takes a field that begins with one, after blanks (a
// spreadsheet), for a quoted field; one that knows none (Miller's TSV, cut) takes every
// byte as it stands. So a text is quoted only where it begins so, and every other is written
// as it stands, a quote, a comma or a backslash among its characters; no text holds a tab
// or a line end as itself. Each comes back as it was, with the formula guard and without.
TEST(TsvWriter, QuotesOnlyATextThatBeginsWithAQuoteAndReadsEveryTextBack) {
  struct Case {
    std::string text;      // code page 437
    std::string cell;      // as it stands between the tabs, without the guard
    bool guarded = false;  // the guard puts an apostrophe before it
  };
  const Case cases[] = {
      {"Harbor", "Harbor"},
      {"\"Q\" BBS", R"("""Q"" BBS")"},
      {"  \"lead", R"("  ""lead")"},
      {"\"", R"("""")"},
      {"\"\"", R"("""""")"},
      {"He said \"hi\"", "He said \"hi\""},
      {"trail\"", "trail\""},
      {"a,b;c|d", "a,b;c|d"},
      {"C:\\temp\\new", "C:\\temp\\new"},
      {"tab\there", Utf8("tab\there")},
      {"cr\rlf\nend", Utf8("cr\rlf\nend")},
      {"caf\x82 \xC9\xCD\xBB", Utf8("caf\x82 \xC9\xCD\xBB")},
      {"=1+1", "=1+1", true},
      {"'=x", "'=x", true},
      {"\"=x", R"("""=x")"},
      {"'\"x", "'\"x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    for (const bool guard : {true, false}) {
      const std::string what = "\"" + c.text + "\"" + (guard ? "" : ", without the guard");
      const std::vector<std::string> entries{EntryWithSystem(c.text)};
      const WrittenText tsv =
          WriteThrough("tsv", {{"in.bbs", entries}}, Switches{.formula_guard = guard});
      const std::string cell = (guard && c.guarded ? "'" : "") + c.cell;
      EXPECT_EQ(tsv.text,
                "phone\tsystem\tsysop\tdescription\tspeed\tsoftware\tfirst_recorded\t"
                "last_edited\tadded_by\r\n\t" +
                    cell + "\t\t\t\t\t1970-01-01T00:00:00\t1970-01-01T00:00:00\t\r\n")
          << what;
      EXPECT_TRUE(tsv.told.empty()) << what;
      ImportStamp stamp;
      const fuzzing::Outcome back = fuzzing::Read<CsvSource>(tsv.text, stamp, guard, true);
      EXPECT_EQ(back.failure, 0) << what;
      EXPECT_TRUE(back.told.empty()) << what;
      EXPECT_TRUE(back.entries == entries) << what;
    }
  }
}

// TSV carries what CSV carries, no more and no less: a list of every byte in every place
// comes back from each as the same entries, and what neither carries is told of once a
// field, in words that name the format written.
TEST(TsvWriter, CarriesWhatCsvCarries) {
  std::vector<std::string> entries;
  entries.reserve(256);
  for (int byte = 0; byte < 256; ++byte) entries.emplace_back(kEntrySize, static_cast<char>(byte));
  entries.push_back(EntryWithAreas());
  const WrittenText csv = WriteThrough("csv", {{"in.bbs", entries}}, Switches{});
  const WrittenText tsv = WriteThrough("tsv", {{"in.bbs", entries}}, Switches{});
  ImportStamp stamp;
  const fuzzing::Outcome from_csv = fuzzing::Read<CsvSource>(csv.text, stamp, true);
  const fuzzing::Outcome from_tsv = fuzzing::Read<CsvSource>(tsv.text, stamp, true, true);
  ASSERT_EQ(from_csv.failure, 0);
  ASSERT_EQ(from_tsv.failure, 0);
  EXPECT_EQ(from_tsv.entries.size(), entries.size());
  EXPECT_TRUE(from_tsv.entries == from_csv.entries);
  ASSERT_FALSE(csv.told.empty());
  ASSERT_EQ(tsv.told.size(), csv.told.size());
  for (std::size_t i = 0; i < tsv.told.size(); ++i) {
    EXPECT_EQ(csv.told[i].loss, Loss::kTextOnly);
    EXPECT_EQ(tsv.told[i], (Told{Loss::kTextOnlyInTsv, csv.told[i].entry, csv.told[i].field}));
  }
}

// With LF line ends every row of CSV and TSV ends in a line feed alone, the header's too,
// and no CR is left anywhere (a text's own CR is written as its glyph): otherwise the
// output is the same byte for byte, and reads back as the same entries.
TEST(TableWriters, LfLineEndsEndEveryRowInALineFeedAlone) {
  const std::vector<std::string> entries{EntryWithSystem("cr\rlf\n"), EntryWithSystem("\"Q\", BBS"),
                                         EntryWithSystem("=1+1")};
  for (const std::string_view format : {"csv", "tsv"}) {
    for (const std::vector<std::string>& written : {entries, std::vector<std::string>{}}) {
      const std::string what =
          std::string(format) + ", " + std::to_string(written.size()) + " entries";
      const std::string crlf = WriteThrough(format, {{"in.bbs", written}}, Switches{}).text;
      const std::string lf =
          WriteThrough(format, {{"in.bbs", written}}, Switches{.lf_line_ends = true}).text;
      std::string expected = crlf;
      for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos;) {
        expected.erase(at, 1);
      }
      EXPECT_EQ(lf, expected) << what;
      EXPECT_EQ(lf.find('\r'), std::string::npos) << what;
      EXPECT_EQ(std::count(lf.begin(), lf.end(), '\n'),
                static_cast<std::ptrdiff_t>(written.size() + 1))
          << what;
      ImportStamp stamp;
      const fuzzing::Outcome back = fuzzing::Read<CsvSource>(lf, stamp, true, format == "tsv");
      EXPECT_EQ(back.failure, 0) << what;
      EXPECT_TRUE(back.entries == written) << what;
    }
  }
}

// Without areas, JSON Lines and JSON write each object as they would but for its "areas",
// and tell each field that had one, once, by the entry's number in its input: a loss chosen,
// told as every loss is. What they write reads back as the texts alone, as CSV carries them.
TEST(JsonWriters, WithoutAreasLeaveOutTheMemberAndTellEachFieldThatHadOne) {
  const std::vector<Input> inputs{
      {"a.bbs", {EntryWithSystem("Plain"), EntryWithAreas()}},
      {"b.bbs", {EntryWithAreas()}},
  };
  for (const std::string_view format : {"jsonl", "json"}) {
    const std::string what(format);
    const WrittenText whole = WriteThrough(format, inputs, Switches{});
    EXPECT_TRUE(whole.told.empty()) << what;
    ASSERT_NE(whole.text.find(R"(,"areas":{"phone":{"length":3,"area":"555-0199            "},)"),
              std::string::npos)
        << whole.text;
    std::string expected = whole.text;
    for (std::size_t at = 0; (at = expected.find(",\"areas\":", at)) != std::string::npos;) {
      expected.erase(at, expected.find("}}}", at) + 2 - at);
    }
    const WrittenText without = WriteThrough(format, inputs, Switches{.without_areas = true});
    EXPECT_EQ(without.text, expected) << what;
    EXPECT_EQ(without.told, (std::vector<Told>{{Loss::kAreasLeftOut, 2, "phone"},
                                               {Loss::kAreasLeftOut, 2, "system"},
                                               {Loss::kAreasLeftOut, 1, "phone"},
                                               {Loss::kAreasLeftOut, 1, "system"}}))
        << what;
  }
  // Read back, the texts alone: what CSV gives of the same entries.
  std::vector<std::string> all;
  for (const Input& input : inputs)
    all.insert(all.end(), input.entries.begin(), input.entries.end());
  ImportStamp stamp;
  const fuzzing::Outcome from_csv = fuzzing::Read<CsvSource>(
      WriteThrough("csv", {{"all.bbs", all}}, Switches{}).text, stamp, true);
  const std::string jsonl = WriteThrough("jsonl", inputs, Switches{.without_areas = true}).text;
  fuzzing::MemoryFile file;
  file.Replace(jsonl);
  InputFile input = InputFile::Open(file.path());
  Recording told;
  const std::unique_ptr<EntrySource> source =
      FormatNamed("jsonl")->make_source({input, stamp, std::nullopt, told, true});
  std::vector<std::string> back;
  while (source->HasNext()) {
    const ListRecord* entry = source->Next();
    back.emplace_back(entry->bytes.data(), entry->bytes.size());
  }
  EXPECT_TRUE(told.told.empty());
  EXPECT_TRUE(back == from_csv.entries);
}

// A loss told of may stop the run (--strict): it is told before the object it comes with
// is written, so that the output ends with the object before.
TEST(JsonWriters, AStrictRunStopsBeforeTheObjectWhoseAreasItWouldLeaveOut) {
  class Strict final : public Warnings {
   public:
    void Warn(Loss, std::string_view, std::uint64_t, std::string_view, std::string_view) override {
      RaiseError(error::kBadFileMode);
    }
  } strict;
  const std::vector<Input> inputs{{"a.bbs", {EntryWithSystem("Plain"), EntryWithAreas()}}};
  const std::string first_object =
      WriteThrough("jsonl", {{"a.bbs", {EntryWithSystem("Plain")}}}, Switches{}).text;
  EXPECT_EQ(WriteThrough("jsonl", inputs, Switches{.without_areas = true}, &strict).text,
            first_object);
  EXPECT_EQ(WriteThrough("json", inputs, Switches{.without_areas = true}, &strict).text,
            "[\n" + first_object.substr(0, first_object.size() - 1));
}

}  // namespace
}  // namespace vorn
