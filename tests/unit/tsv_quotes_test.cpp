// Quotes in fields parted by tabs: read as each writer of TSV writes them, those that quote
// nothing (Miller, sqlite3's tabs, paste) and those that quote a field whose text needs it
// (this program, pandas, csvkit, spreadsheets, DuckDB), the reader and the model alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "csv_model.h"
#include "formats/csv/csv_source.h"
#include "listfile/list_record.h"
#include "text_source_checks.h"

namespace vorn {
namespace {

using fuzzing::Outcome;

std::string Text(const std::string& entry, CountedText field) {
  ListRecord record;
  std::copy(entry.begin(), entry.end(), record.bytes.begin());
  return std::string(TextOf(record, field));
}

TEST(TsvQuotes, AQuoteBeginsAQuotedFieldOnlyWhereAWriterQuotesOne) {
  struct Case {
    const char* what;
    std::string row;                  // after the header phone, system, sysop
    std::vector<std::string> system;  // each entry's system
  };
  const Case cases[] = {
      // What quotes nothing writes: the text as it stands.
      {"a quoted nickname", "1\t\"Best\" BBS\tme\n", {"\"Best\" BBS"}},
      {"a quote that is never closed, and a later one",
       "1\t\"Best BBS\tme\n2\tOther\tyou\n3\tThird \"x\"\tthem\n",
       {"\"Best BBS", "Other", "Third \"x\""}},
      {"a quote closed past a tab", "1\t\"Best\tBBS\"\n", {"\"Best"}},
      {"a quote at the end of the input", "1\t\"Best", {"\"Best"}},
      {"quotes around a text that needs none", "1\t\"Harbor\"\tme\n", {"\"Harbor\""}},
      {"a quote inside", "1\ta\"b\n", {"a\"b"}},
      {"a quote after blanks", "1\t  \"x\n", {"  \"x"}},
      // What quotes a text that needs it: the text inside, two quotes one.
      {"a text beginning with a quote", "1\t\"\"\"Best\"\" BBS\"\tme\n", {"\"Best\" BBS"}},
      {"a text of blanks and a quote", "1\t\"  \"\"x\"\r\n", {"  \"x"}},
      {"a quote inside, quoted", "1\t\"a\"\"b\"\n", {"a\"b"}},
      {"an empty text, quoted", "1\t\"\"\tme\n", {""}},
      {"quoted at the end of the input", "1\t\"\"\"x\"", {"\"x"}},
      {"two quotes before the end of the input", "1\t\"x\"\"", {R"("x"")"}},
  };
  for (const Case& c : cases) {
    const std::string tsv = "phone\tsystem\tsysop\n" + c.row;
    ImportStamp stamp;
    for (const bool tab_parted : {true, false}) {
      const Outcome got = fuzzing::Read<CsvSource>(tsv, stamp, true, tab_parted);
      EXPECT_EQ(got.failure, 0) << c.what;
      ASSERT_EQ(got.entries.size(), c.system.size()) << c.what;
      for (std::size_t i = 0; i < c.system.size(); ++i) {
        EXPECT_EQ(Text(got.entries[i], kSystemName), c.system[i]) << c.what << ", entry " << i;
      }
      // A CSV whose header is parted by tabs is read alike.
      const Outcome expected = fuzzing::ModelCsv(tsv, stamp);
      EXPECT_TRUE(expected.entries == got.entries) << c.what << ", the model";
      EXPECT_TRUE(expected.told == got.told) << c.what << ", the model";
    }
  }
}

TEST(TsvQuotes, AHeadersNamesAreReadQuotedWhateverTheyHold) {
  ImportStamp stamp;
  const Outcome got =
      fuzzing::Read<CsvSource>("\"phone\"\t\"system\"\n1\tHarbor\n", stamp, true, true);
  ASSERT_EQ(got.entries.size(), 1u);
  EXPECT_EQ(Text(got.entries[0], kPhoneNumber), "1");
  EXPECT_EQ(Text(got.entries[0], kSystemName), "Harbor");
}

}  // namespace
}  // namespace vorn
