// CSV read in batches whose simple rows are made ahead on worker threads: whatever the rows,
// and wherever the batches part them, the reader gives what the model of CSV gives.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "csv_model.h"
#include "formats/csv/csv_source.h"
#include "platform/numbered_error.h"
#include "support/temp_dir.h"
#include "text/line_batches.h"
#include "text_source_checks.h"

namespace vorn {
namespace {

using fuzzing::Outcome;

constexpr char kWritersHeader[] =
    "phone,system,sysop,description,speed,software,first_recorded,last_edited,added_by\r\n";

// A row as the writer writes it, of `n`'s own phone number.
std::string WrittenRow(std::size_t n, const std::string& system = "The Copper Lantern") {
  return "1-555-" + std::to_string(n) + "," + system +
         ",Ada,Files,2400,Nimbus,1989-01-01T00:00:00,1990-12-08T11:32:43,Sysop\r\n";
}

// Rows of every kind after the writer's header, spread over many batches.
std::string MixedRows(std::size_t count) {
  std::string text = kWritersHeader;
  for (std::size_t n = 0; n < count; ++n) {
    switch (n % 16) {
      case 1:  // quoted, with a comma and a quote
        text += WrittenRow(n, R"("Harbor, ""Inn""")");
        break;
      case 2:  // a quoted field over lines that look like rows of their own
        text += "1-555-" + std::to_string(n) + ",Ada,x,\"notes\n" + WrittenRow(n + 1) +
                WrittenRow(n + 2) + "end\",2400\n";
        break;
      case 3:  // a CR alone ends a row, and the next begins on the same line
        text += "1-555-" + std::to_string(n) + ",Ada\r" + WrittenRow(n) + WrittenRow(n + 1);
        break;
      case 4:
        text += n % 32 == 4 ? "\r\n\r\n" : "\n";
        break;
      case 5:  // cut and told
        text += WrittenRow(n, "A system name longer than its field holds");
        break;
      case 6:  // not in the table, and a character that is
        text += WrittenRow(n, "\xE2\x82\xAC uro caf\xC3\xA9");
        break;
      case 7:  // an empty date: the import's stamp
        text += "1-555-" + std::to_string(n) + ",Stamped,Ada,Files,2400,Nimbus,,,Sysop\r\n";
        break;
      case 8:  // a date a table of years does not hold
        text += "1-555-" + std::to_string(n) +
                ",Old,Ada,Files,2400,Nimbus,1901-12-14T00:00:00,1990-12-08T11:32:43,Sysop\n";
        break;
      case 9:  // a field beyond the header's columns, and a row of fewer
        text += WrittenRow(n).insert(WrittenRow(n).size() - 2, ",more");
        text += "1-555-" + std::to_string(n) + ",Short\r\n";
        break;
      case 10:  // a quote inside an unquoted field is a quote
        text += WrittenRow(n, "Jo\"s Place");
        break;
      default:
        text += WrittenRow(n);
    }
  }
  return text;
}

// The same rows under a header of its own order, with a column that is no field.
std::string ReorderedRows(std::size_t count) {
  std::string text =
      "system,extra,phone,last_edited,first_recorded,sysop,description,speed,"
      "software,added_by\n";
  for (std::size_t n = 0; n < count; ++n) {
    text += "Lantern " + std::to_string(n) + ",," + std::to_string(n) +
            ",1990-12-08T11:32:43,1989-01-01T00:00:00,Ada,Files,2400,Nimbus," +
            (n % 9 == 0 ? "" : "Sysop") + "\n";
  }
  return text;
}

std::string Inserted(std::string text, std::size_t at, const std::string& what) {
  // At the start of a row: after a line end that no quoted field holds.
  const std::size_t row = text.find("\r\n1-555-", at);
  return text.insert(row + 2, what);
}

TEST(CsvBatches, RowsMadeAheadReadAsTheModelReadsThem) {
  const std::size_t batch = LineBatches::kBatchBytes;
  const std::string mixed = MixedRows(12000);
  const std::string long_quoted(batch * 3 / 2, 'q');
  const std::string long_lines = [&] {
    std::string field;
    for (std::size_t i = 0; field.size() < 2 * batch; ++i)
      field += "line " + std::to_string(i) + "\n";
    return field;
  }();
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"rows of every kind", mixed},
      {"the last row without its end", mixed.substr(0, mixed.size() - 2)},
      {"a header of its own order", ReorderedRows(20000)},
      {"a field longer than a batch, without a line end",
       Inserted(mixed, batch / 2, "1,\"" + long_quoted + "\",x\r\n")},
      {"a field longer than a batch, of many lines",
       Inserted(mixed, 3 * batch, "2,\"" + long_lines + "\",x\r\n")},
      // Its line goes on past the batch it begins, whose end looks like a row of its own.
      {"a field longer than a batch, unquoted",
       Inserted(mixed, batch, "3," + std::string(batch, 'q') + WrittenRow(9).substr(6))},
      {"a date that is none, many batches in",
       Inserted(mixed, 5 * batch, "4,x,y,z,2400,s,soon,,\r\n")},
      {"the input ending inside a quoted field", mixed + "5,\"never closed\n" + WrittenRow(1)},
      // The rows after it were made ahead by the header before: read by the new one.
      {"a header again of other columns, many batches in",
       Inserted(mixed, 5 * batch,
                "\r\nsystem,phone,sysop,description,speed,software,first_recorded,"
                "last_edited,added_by\r\n")},
      {"the first header again, many batches in", Inserted(mixed, 5 * batch, kWritersHeader)},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.text.size(), 4 * batch) << c.what;
    ImportStamp stamp;
    const Outcome got = fuzzing::Read<CsvSource>(c.text, stamp);
    const Outcome expected = fuzzing::ModelCsv(c.text, stamp);
    EXPECT_EQ(got.failure, expected.failure) << c.what;
    EXPECT_EQ(got.entries.size(), expected.entries.size()) << c.what;
    EXPECT_TRUE(got.entries == expected.entries) << c.what;
    EXPECT_TRUE(got.told == expected.told) << c.what;
  }
}

// What a failure names, many batches in: the line or the entry as the whole input has them.
TEST(CsvBatches, FailuresNameTheirLineAndEntry) {
  const std::string mixed = MixedRows(12000);
  // Line ends as the reader counts them: LF, and a CR that no LF follows.
  const auto line_ends = [](const std::string& text) {
    std::size_t ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      ends += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    }
    return ends;
  };
  struct Case {
    const char* what;
    std::string text;
    ErrorNumber number;
    std::string detail;
  };
  const std::string not_a_date =
      Inserted(mixed, 5 * LineBatches::kBatchBytes, "4,x,,,,,soon,,\r\n");
  const std::size_t rows_before = [&] {
    ImportStamp stamp;
    return fuzzing::ModelCsv(not_a_date.substr(0, not_a_date.find("4,x,,,,,soon")), stamp)
        .entries.size();
  }();
  const Case cases[] = {
      {"a date that is none", not_a_date, error::kBadFileMode,
       "entry " + std::to_string(rows_before + 1) + ", first_recorded: not a date " +
           "(YYYY-MM-DDTHH:MM:SS): \"soon\""},
      {"the input ending inside a quoted field", mixed + "5,\"never closed\n" + WrittenRow(1),
       error::kInputPastEnd,
       "line " + std::to_string(line_ends(mixed) + 3) + ": the input ends inside a quoted field"},
  };
  for (const Case& c : cases) {
    static const testing::TempDir dir;
    testing::WriteFile(dir / "input.csv", c.text);
    InputFile input = InputFile::Open((dir / "input.csv").string(), "input.csv");
    ImportStamp stamp;
    CsvSource source(input, stamp, Warnings::None());
    try {
      while (source.HasNext()) source.Next();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const NumberedError& failure) {
      EXPECT_EQ(failure.number(), c.number) << c.what;
      EXPECT_EQ(failure.detail(), c.detail) << c.what;
    }
  }
}

}  // namespace
}  // namespace vorn
