// The CSV and JSON Lines readers against a plain model of their rules. The first byte of an
// input, modulo 3, says what the rest is:
//   0 ('c')  CSV, split by the model byte by byte: the same entries, byte for byte, the same
//            warnings in the same order, and the same failure (54, 62 or 6) at the same row,
//            with the formula guard and without it; written back as CSV and as TSV, each read
//            back as it was, and no cell of either begins as a formula;
//   1 ('j')  JSON Lines as they come: read, or refused with 54 (6 for a date no stamp holds, 62
//            for a last line cut short), every entry all its own line's, and each the same once
//            written and read back;
//   2 ('b')  choices for JSON Lines that the model writes itself (members in any order, some
//            twice, escapes, blanks, unknown members, areas, a fault now and then) and must
//            get back, with what it tells of.
// From E0h on, the first byte also puts the text behind what the reader passes over (empty
// lines for CSV, a line of blanks for JSON Lines) ending as many bytes short of the end of
// the readers' buffer as the second byte says, so that what follows is read across it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "csv_model.h"
#include "formats/csv/csv_sink.h"
#include "formats/csv/csv_source.h"
#include "formats/jsonl/jsonl_sink.h"
#include "formats/jsonl/jsonl_source.h"
#include "formats/tsv/tsv_sink.h"
#include "fuzz_support.h"
#include "jsonl_choices.h"
#include "jsonl_model.h"
#include "platform/input_file.h"
#include "platform/numbered_error.h"
#include "text/entry_builder.h"
#include "text/line_batches.h"
#include "text_entry_model.h"
#include "text_source_checks.h"

namespace {

using vorn::fuzzing::Check;
using vorn::fuzzing::CheckComesBack;
using vorn::fuzzing::CheckFailure;
using vorn::fuzzing::CheckReadsBack;
using vorn::fuzzing::CheckSameEntries;
using vorn::fuzzing::Choices;
using vorn::fuzzing::JsonModel;
using vorn::fuzzing::ModelCsv;
using vorn::fuzzing::Outcome;
using vorn::fuzzing::PrintTold;
using vorn::fuzzing::Read;
using vorn::fuzzing::Told;
using vorn::fuzzing::Written;

// What the guard keeps a spreadsheet from: a cell that begins with one of these.
template <typename Sink>
void CheckNoCellBeginsAFormula(const std::vector<std::string>& entries, char separator) {
  const std::string written =
      vorn::fuzzing::Written<Sink>(entries, "table written", vorn::TableSettings{}).Contents();
  for (const vorn::fuzzing::CsvRow& row : vorn::fuzzing::SplitCsv(written, separator)) {
    for (const vorn::fuzzing::CsvField& field : row) {
      Check(field.bytes.empty() ||
                std::string_view("=+-@\t\r").find(field.bytes[0]) == std::string_view::npos,
            "a cell of the table written begins as a formula");
    }
  }
}

void CheckNoCellBeginsAFormula(const std::vector<std::string>& entries) {
  CheckNoCellBeginsAFormula<vorn::CsvSink>(entries, ',');
  CheckNoCellBeginsAFormula<vorn::TsvSink>(entries, '\t');
}

void FuzzCsv(std::string_view bytes, vorn::ImportStamp& stamp) {
  for (const bool formula_guard : {true, false}) {
    const Outcome got = Read<vorn::CsvSource>(bytes, stamp, formula_guard);
    const Outcome expected = ModelCsv(bytes, stamp, formula_guard);
    CheckFailure(got.failure, expected.failure, "CSV failed otherwise than the model");
    CheckSameEntries(got.entries, expected.entries, "CSV entries differ from the model");
    if (got.told != expected.told) {
      PrintTold("told", got.told);
      PrintTold("expected", expected.told);
      vorn::fuzzing::Fail("CSV warnings differ from the model");
    }
    const char* const what = "CSV entries do not come back from CSV";
    CheckReadsBack<vorn::CsvSource>(
        Written<vorn::CsvSink>(got.entries, what,
                               vorn::TableSettings{.formula_guard = formula_guard}),
        got.entries, stamp, what, formula_guard);
    // TSV carries what CSV carries, its rows ended either way.
    const char* const what_tsv = "CSV entries do not come back from TSV";
    CheckReadsBack<vorn::CsvSource>(
        Written<vorn::TsvSink>(
            got.entries, what_tsv,
            vorn::TableSettings{.formula_guard = formula_guard, .lf_line_ends = !formula_guard}),
        got.entries, stamp, what_tsv, formula_guard, /*tab_parted=*/true);
    if (formula_guard) CheckNoCellBeginsAFormula(got.entries);
  }
}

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
            got.failure == vorn::error::kMathOverflow || got.failure == vorn::error::kInputPastEnd,
        "JSON Lines refused with a number other than 54, 6 or 62 (a last line cut short)");
  // Nothing of an entry comes from the lines before it.
  const std::vector<std::string_view> lines = EntryLines(bytes);
  Check(got.entries.size() <= lines.size(), "more entries than lines");
  // Each line read alone, after a first one that names a field, as an input's first object
  // must.
  for (std::size_t i = 0; i < got.entries.size(); ++i) {
    const Outcome alone =
        Read<vorn::JsonlSource>("{\"phone\":null}\n" + std::string(lines[i]), stamp);
    Check(alone.failure == 0 && alone.entries.size() == 2 && alone.entries[1] == got.entries[i],
          "an entry differs from its line read alone");
  }
  CheckComesBack<vorn::JsonlSink, vorn::JsonlSource>(
      got.entries, stamp, "JSON Lines entries do not come back from JSON Lines");
}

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

// The writer's header and rows, then empty lines, `size` bytes in all.
std::string WritersRows(std::size_t size) {
  std::string text =
      "phone,system,sysop,description,speed,software,first_recorded,last_edited,added_by\r\n";
  const std::string row =
      "1-555-0100,Harbor,Ada,Files,2400,Nimbus,1989-01-01T00:00:00,1990-12-08T11:32:43,Sysop\r\n";
  while (text.size() + row.size() <= size) text += row;
  text.resize(size, '\n');
  return text;
}

}  // namespace

// The models read a date's zone onto universal time: the local clock is that.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static vorn::ImportStamp stamp;  // one reading of the clock, as for a whole run
  const unsigned first = data[0];
  std::size_t before = 0;
  std::size_t at = 1;
  if (first >= 0xE0 && size > 1) before = vorn::InputFile::kBufferSize - data[at++];
  // CSV whose rows are made ahead on workers: the input's bytes, as rows, come where the
  // first batch of the writer's rows ends.
  std::string rows_before;
  if (first >= 0xC0 && first < 0xE0 && size > 1) {
    rows_before = WritersRows(vorn::LineBatches::kBatchBytes - data[at++]);
  }
  data += at;
  size -= at;
  const auto behind = [&](std::string text) {
    text.append(reinterpret_cast<const char*>(data), size);
    return text;
  };
  const std::string blank_line = before == 0 ? "" : std::string(before - 1, ' ') + '\n';
  switch (first % 3) {
    case 0:
      FuzzCsv(behind(rows_before.empty() ? std::string(before, '\n') : rows_before), stamp);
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
