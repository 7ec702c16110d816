// The apostrophe CSV puts before a text a spreadsheet would run as a formula, and takes off
// again: what each text is written as, with the guard and without it, judged by the
// characters written, and that every text comes back exactly through each of the reader's
// ways of reading a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_model.h"
#include "formats/csv/csv_sink.h"
#include "formats/csv/csv_source.h"
#include "listfile/list_record.h"
#include "platform/output_file.h"
#include "text/code_page.h"
#include "text/columns.h"
#include "text/formula_guard.h"
#include "text/line_batches.h"
#include "text_source_checks.h"

namespace vorn {
namespace {

using fuzzing::Outcome;

// An entry of empty texts but `text` in `field`, and a sysop of `sysop`.
std::string EntryWith(CountedText field, std::string_view text, std::string_view sysop = "") {
  ListRecord entry;
  for (const CountedText each : kTextFields) StoreText(entry, each, "");
  StoreText(entry, kSysopName, sysop);
  StoreText(entry, field, text);
  return {entry.bytes.data(), entry.bytes.size()};
}

// The cells of the first row after the header, as the model splits them.
std::vector<std::string> FirstRowCells(const std::string& csv) {
  const std::vector<fuzzing::CsvRow> rows = fuzzing::SplitCsv(csv, ',');
  std::vector<std::string> cells;
  if (rows.size() < 2) return cells;
  for (const fuzzing::CsvField& field : rows[1]) cells.push_back(field.bytes);
  return cells;
}

std::size_t IndexOf(CountedText field) {
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    if (!IsDate(column) && FieldOf(column).offset == field.offset) return i;
  }
  return kColumnCount;
}

TEST(CsvFormulaGuard, WritesNoTextAsAFormulaAndReadsEveryTextBack) {
  struct Case {
    CountedText field;
    std::string text;     // code page 437
    std::string guarded;  // the cell, its quotes taken away, with the guard
    std::string row;      // how the field stands in the row, with the guard
  };
  const std::string tab_glyph = "\xE2\x97\x8B";  // 09h
  const std::string cr_glyph = "\xE2\x99\xAA";   // 0Dh
  const Case cases[] = {
      {kSystemName, "=1+1", "'=1+1", ",'=1+1,"},
      {kSystemName, "+x", "'+x", ",'+x,"},
      {kMaxModemSpeed, "-5", "'-5", ",'-5,"},
      {kSystemName, "@a", "'@a", ",'@a,"},
      // A tab and a CR are written as their glyphs, which no spreadsheet runs.
      {kSystemName, "\tx", tab_glyph + "x", "," + tab_glyph + "x,"},
      {kSystemName, "\r=x", cr_glyph + "=x", "," + cr_glyph + "=x,"},
      {kSystemName, "'\t=", "'" + tab_glyph + "=", ",'" + tab_glyph + "=,"},
      {kSystemName, "'=x", "''=x", ",''=x,"},
      {kSystemName, "''@", "'''@", ",'''@,"},
      {kSystemName, "'", "'", ",',"},
      {kSystemName, "''", "''", ",'',"},
      {kSystemName, "a=b", "a=b", ",a=b,"},
      {kSystemName, "'plain", "'plain", ",'plain,"},
      {kSystemName, "'a=b", "'a=b", ",'a=b,"},
      {kSystemName, " =x", " =x", ", =x,"},
      // Inside the quotes, where a spreadsheet reads the cell.
      {kSystemName, "=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")", ",\"'=HYPERLINK(\"\"x\"\")\","},
      {kSystemName, "-a, b", "'-a, b", ",\"'-a, b\","},
      // A text that fills its field, its apostrophe beyond it: read back whole, not cut.
      {kMaxModemSpeed, "-123", "'-123", ",'-123,"},
      {kSystemName, "=" + std::string(29, 'x'), "'=" + std::string(29, 'x'), ""},
      {kAddedBy, "@" + std::string(35, 'y'), "'@" + std::string(35, 'y'), ""},
      {kSoftware,
       "+\x82"
       "234567",
       "'+\xC3\xA9"
       "234567",
       ""},
  };
  for (const Case& c : cases) {
    // A sysop in ASCII keeps the row simple, read the quick way; one that is not sends it
    // through the full reader.
    for (const std::string_view sysop : {"Ada", "Caf\x82"}) {
      for (const bool guard : {true, false}) {
        const std::string what = "\"" + c.text + "\", sysop " + std::string(sysop) +
                                 (guard ? "" : ", --no-formula-guard");
        const std::vector<std::string> entries{EntryWith(c.field, c.text, sysop)};
        const std::string csv =
            fuzzing::Written<CsvSink>(entries, "written", TableSettings{.formula_guard = guard})
                .Contents();
        const std::vector<std::string> cells = FirstRowCells(csv);
        ASSERT_EQ(cells.size(), kColumnCount) << what << "\n" << csv;
        std::string plain;
        for (const char byte : c.text) {
          const Utf8Glyph& glyph = kUtf8Glyphs[static_cast<unsigned char>(byte)];
          plain.append(glyph.bytes.data(), glyph.length);
        }
        EXPECT_EQ(cells[IndexOf(c.field)], guard ? c.guarded : plain) << what;
        if (guard && !c.row.empty()) {
          EXPECT_NE(csv.find(c.row), std::string::npos) << what << "\n" << csv;
        }
        ImportStamp stamp;
        const Outcome back = fuzzing::Read<CsvSource>(csv, stamp, guard);
        EXPECT_EQ(back.failure, 0) << what;
        EXPECT_TRUE(back.told.empty()) << what;
        EXPECT_TRUE(back.entries == entries) << what;
      }
    }
  }
}

// Whether a text is guarded is its own first byte's say, not what its area holds beyond its
// length; rows that need the guard and rows that need none follow each other unchanged.
TEST(CsvFormulaGuard, GuardsATextByItsOwnFirstByteNotByWhatItsAreaHolds) {
  struct Case {
    std::string area;  // the system's area, from its start
    std::uint8_t length;
    std::string cell;  // the system's cell, with the guard
  };
  const Case cases[] = {
      {"=x", 0, ""},    {"=x", 1, "'="}, {"''", 0, ""}, {"'=", 1, "'"},
      {"'=", 2, "''="}, {"a=", 1, "a"},  {"\t", 0, ""}, {"-", 1, "'-"},
  };
  const std::string plain_row = ",,,,,,1970-01-01T00:00:00,1970-01-01T00:00:00,\r\n";
  for (const Case& c : cases) {
    ListRecord plain;
    for (const CountedText each : kTextFields) StoreText(plain, each, "");
    ListRecord entry = plain;
    std::copy(c.area.begin(), c.area.end(), entry.CharacterArea(kSystemName));
    entry.SetLengthByte(kSystemName, c.length);
    fuzzing::MemoryFile file;
    {
      OutputFile out(file.OpenForWriting(), "written");
      fuzzing::Recording told;  // of the filler beyond a text, which CSV does not carry
      CsvSink sink(out, told);
      for (const ListRecord* each : {&plain, &entry, &plain}) sink.Write(*each);
      sink.Finish();
      out.Close();
    }
    const std::string csv = file.Contents();
    const std::string rows = csv.substr(csv.find('\n') + 1);
    const std::string expected =
        std::string(plain_row).append(",").append(c.cell).append(plain_row, 1).append(plain_row);
    EXPECT_EQ(rows, expected) << "area \"" << c.area << "\", length " << int{c.length};
  }
}

// A CSV of another tool's making: a field that begins with apostrophes and then a formula's
// byte loses one apostrophe, however the field is spelled; any other is read as it stands.
TEST(CsvFormulaGuard, ReadsOneApostropheOffWhatBeginsSoHoweverItIsSpelled) {
  struct Case {
    const char* what;
    std::string field;  // as it stands in the row
    std::string text;   // the system's text read, code page 437
  };
  const Case cases[] = {
      {"unguarded, as it stands", "=1+1", "=1+1"},
      {"guarded", "'=1+1", "=1+1"},
      {"quoted", "\"'@SUM(A1)\"", "@SUM(A1)"},
      {"quotes that part the apostrophes", "\"'\"'-x", "'-x"},
      // The writer guards no text that begins with a tab or a CR, which it writes as glyphs:
      // the apostrophes before them are the text's own, however they are spelled.
      {"a tab typed as itself", "'\tx", "'\tx"},
      {"a tab's glyph", "'\xE2\x97\x8Bx", "'\tx"},
      {"a CR inside quotes", "\"''\rx\"", "''\rx"},
      {"a CR's glyph", "'\xE2\x99\xAA", "'\r"},
      {"a tab's glyph and then a formula", "'\xE2\x97\x8B=x", "'\t=x"},
      {"another glyph of three bytes", "'\xE2\x99\xABx", "'\x0Ex"},
      {"a glyph cut short", "'\xE2\x97x", "'?x"},
      {"apostrophes alone", "'''", "'''"},
      {"an apostrophe before a blank", "' =x", "' =x"},
      {"an apostrophe inside", "a'=b", "a'=b"},
  };
  for (const Case& c : cases) {
    for (const bool guard : {true, false}) {
      const std::string csv = "system,sysop\n" + c.field + ",Ada\n";
      ImportStamp stamp;
      const Outcome got = fuzzing::Read<CsvSource>(csv, stamp, guard);
      ASSERT_EQ(got.failure, 0) << c.what;
      ASSERT_EQ(got.entries.size(), 1U) << c.what;
      ListRecord entry;
      std::copy(got.entries[0].begin(), got.entries[0].end(), entry.bytes.begin());
      // Without the guard, the field's own text.
      fuzzing::ModelText as_it_stands;
      as_it_stands.Utf8(fuzzing::SplitCsv(csv, ',')[1][0].bytes);
      EXPECT_EQ(TextOf(entry, kSystemName), guard ? c.text : as_it_stands.bytes)
          << c.what << (guard ? "" : ", --no-formula-guard");
    }
  }
}

// The apostrophes a field begins with may come in pieces of their own, and the byte after
// them that decides in a later one, wherever the pieces part them.
TEST(CsvFormulaGuard, AFieldsStartIsDecidedAcrossThePiecesItComesIn) {
  struct Case {
    std::string field;
    std::string text;
  };
  const Case cases[] = {
      {"'''=x", "''=x"},
      {"''\xE2\x97\x8Bx", "''\tx"},
      {"''\xE2\x97\x8Cx", "''?x"},  // U+25CC, which the table lacks
      {"'=", "="},
      {"''", "''"},
      {"x'=", "x'="},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.field.size(); ++cut) {
      for (std::size_t second_cut = cut; second_cut <= c.field.size(); ++second_cut) {
        std::string area(8, ' ');
        AreaFiller filler;
        filler.Begin(area.data(), area.size());
        GuardedFieldStart start;
        start.Begin();
        const std::string_view field = c.field;
        for (const std::string_view piece :
             {field.substr(0, cut), field.substr(cut, second_cut - cut),
              field.substr(second_cut)}) {
          std::string_view rest = piece;
          if (start.deciding()) rest = start.Pass(rest, filler);
          filler.Append(rest);
        }
        start.End(filler);
        const AreaFiller::Result result = filler.Finish();
        EXPECT_EQ(area.substr(0, result.characters), c.text)
            << c.field << " cut at " << cut << " and " << second_cut;
      }
    }
  }
}

// Rows made ahead on the worker threads take the guard off as the reader in line does.
TEST(CsvFormulaGuard, RowsMadeAheadTakeTheGuardOff) {
  const std::string header =
      "phone,system,sysop,description,speed,software,first_recorded,last_edited,added_by\r\n";
  std::string csv = header;
  for (std::size_t n = 0; csv.size() < 4 * LineBatches::kBatchBytes; ++n) {
    csv += std::to_string(n) + ",'=SUM(A" + std::to_string(n) + "),''@x,'plain,'-5,+x," +
           "1989-01-01T00:00:00,1990-12-08T11:32:43,'\t\r\n";
  }
  for (const bool guard : {true, false}) {
    ImportStamp stamp;
    const Outcome got = fuzzing::Read<CsvSource>(csv, stamp, guard);
    const Outcome expected = fuzzing::ModelCsv(csv, stamp, guard);
    EXPECT_EQ(got.failure, 0);
    EXPECT_EQ(got.entries.size(), expected.entries.size());
    EXPECT_TRUE(got.entries == expected.entries) << (guard ? "" : "--no-formula-guard");
    EXPECT_TRUE(got.told == expected.told);
    ListRecord first;
    std::copy(got.entries[0].begin(), got.entries[0].end(), first.bytes.begin());
    EXPECT_EQ(TextOf(first, kSystemName), guard ? "=SUM(A0)" : "'=SUM(A0)");
    EXPECT_EQ(TextOf(first, kMaxModemSpeed), guard ? "-5" : "'-5");
  }
}

}  // namespace
}  // namespace vorn
