#include "formats/registry.h"

#include <array>
#include <string>
#include <vector>

#include "formats/csv/csv_sink.h"
#include "formats/csv/csv_source.h"
#include "formats/json/json_sink.h"
#include "formats/json/json_source.h"
#include "formats/jsonl/jsonl_sink.h"
#include "formats/jsonl/jsonl_source.h"
#include "formats/list/list_format.h"
#include "formats/raw/raw_sink.h"
#include "formats/raw/raw_source.h"
#include "formats/report/report_sink.h"
#include "formats/tsv/tsv_sink.h"
#include "platform/ascii_case.h"

namespace vorn {

namespace {

constexpr std::string_view kListNames[] = {"bbs"};
constexpr std::string_view kJsonlNames[] = {"ndjson"};
constexpr std::string_view kListExtensions[] = {".bbs"};
constexpr std::string_view kRawExtensions[] = {".txt"};
constexpr std::string_view kCsvExtensions[] = {".csv"};
constexpr std::string_view kTsvExtensions[] = {".tsv"};
constexpr std::string_view kJsonlExtensions[] = {".jsonl", ".ndjson"};
constexpr std::string_view kJsonExtensions[] = {".json"};

// One row a format: a new format is its own files and one row here.
constexpr std::array kFormats{
    FormatDescription{
        .name = "list",
        .other_names = kListNames,
        .extensions = kListExtensions,
        .extensions_name_output = true,
        .binary = true,
        .entries_are_bytes = true,
        .help = "the binary list: 173-byte entries back to back (also: bbs)",
        .noun = "a list",
        .not_of_it = "none of its first entries is one a list holds (a length byte past its "
                     "area, or zero bytes only), or it is shorter than an entry",
        .make_source = MakeListSource,
        .make_sink = MakeListSink,
        .likeness = LooksLikeList,
    },
    FormatDescription{
        .name = "raw",
        .extensions = kRawExtensions,
        .extensions_name_output = true,
        .help = "six lines an entry, each a text field's whole area, CR LF",
        .noun = "raw text",
        .not_of_it = "none of its first lines ends in CR LF, or it is not text",
        .make_source = MakeRawTextSource,
        .make_sink = MakeRawTextSink,
        .likeness = LooksLikeRawText,
    },
    FormatDescription{
        .name = "report",
        .help = "the labelled ten-line blocks, for reading (not read back)",
        .noun = "the labelled report",
        .not_of_it = "it does not begin with the report's first label",
        .make_sink = MakeReportSink,
        .likeness = LooksLikeReport,
    },
    FormatDescription{
        .name = "csv",
        .extensions = kCsvExtensions,
        .extensions_name_output = true,
        .help = "RFC 4180 with a header row: phone, system, sysop, description,\n"
                "speed, software, first_recorded, last_edited, added_by",
        .noun = "CSV",
        .not_of_it = "its first line names none of the columns",
        .make_source = MakeCsvSource,
        .make_sink = MakeCsvSink,
        .likeness = LooksLikeCsv,
    },
    // Read as CSV parted by tabs, by CSV's reader; by content, without its extension, a
    // table parted by tabs is CSV's, which the table names first.
    FormatDescription{
        .name = "tsv",
        .extensions = kTsvExtensions,
        .extensions_name_output = true,
        .help = "the same, parted by tabs: only a text that begins with a\n"
                "quote, after any blanks, is quoted",
        .noun = "TSV",
        .not_of_it = "its first line, parted by tabs, names none of the columns",
        .make_source = MakeTabPartedCsvSource,
        .make_sink = MakeTsvSink,
        .likeness = LooksLikeTabPartedCsv,
    },
    FormatDescription{
        .name = "jsonl",
        .other_names = kJsonlNames,
        .extensions = kJsonlExtensions,
        .extensions_name_output = true,
        .help = "one JSON object an entry, members named as the CSV columns;\n"
                "lossless: back to a list it gives every entry byte for byte\n"
                "(also: ndjson)",
        .noun = "JSON Lines",
        .not_of_it = "it does not begin with an object",
        .make_source = MakeJsonlSource,
        .make_sink = MakeJsonlSink,
        .likeness = LooksLikeJsonLines,
    },
    FormatDescription{
        .name = "json",
        .extensions = kJsonExtensions,
        .extensions_name_output = true,
        .help = "a JSON array of the same objects, one a line; read back\n"
                "whatever its layout: pretty-printed, or all on one line",
        .noun = "a JSON array",
        .not_of_it = "it does not begin with an array of objects",
        .make_source = MakeJsonSource,
        .make_sink = MakeJsonSink,
        .likeness = LooksLikeJsonArray,
    },
};

// The first row with a matching ending wins. ".json" and ".jsonl" do not clash, as "a.jsonl" does
// not end in ".json"; and "list.csv.txt" is raw text, since only the end of the name counts.
const FormatDescription* FormatOfName(std::string_view file_name, bool for_output) noexcept {
  for (const FormatDescription& format : kFormats) {
    // Passed over for outputs only: the same extension still names the format of an input.
    if (for_output && !format.extensions_name_output) continue;
    for (const std::string_view extension : format.extensions) {
      if (EndsWithIgnoringAsciiCase(file_name, extension)) return &format;
    }
  }
  return nullptr;
}

}  // namespace

// The order of the rows matters beyond the help: Recognize keeps the earlier row when two are
// equally likely.
std::span<const FormatDescription> Formats() noexcept { return kFormats; }

// The whole name has to match, so "JSON" finds json and not jsonl.
const FormatDescription* FormatNamed(std::string_view name) noexcept {
  for (const FormatDescription& format : kFormats) {
    if (EqualIgnoringAsciiCase(format.name, name)) return &format;
    for (const std::string_view other : format.other_names) {
      if (EqualIgnoringAsciiCase(other, name)) return &format;
    }
  }
  return nullptr;
}

const FormatDescription* InputFormatOfName(std::string_view file_name) noexcept {
  return FormatOfName(file_name, false);
}

const FormatDescription* OutputFormatOfName(std::string_view file_name) noexcept {
  return FormatOfName(file_name, true);
}

// Both dereference the lookup unchecked, so the table must keep a row named "list" and one named
// "report".
const FormatDescription& ListFormat() noexcept { return *FormatNamed("list"); }
const FormatDescription& ReportFormat() noexcept { return *FormatNamed("report"); }

std::string FormatNames(bool reading, std::string_view between, std::string_view last) {
  std::vector<std::string_view> names;
  for (const FormatDescription& format : kFormats) {
    // With `reading` the report drops out here, as its row has no source maker.
    if (reading ? Reads(format) : Writes(format)) names.push_back(format.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With ", " and " or ", three names a, b, c give "a, b or c"; two use `last` alone, and one
    // has no separator.
    if (i > 0) text += i + 1 == names.size() ? last : between;
    text += names[i];
  }
  return text;
}

// What the extensions say: for an input ".bbs list, .txt raw, .csv csv, .jsonl or .ndjson
// jsonl", for an output ".bbs, .csv, .jsonl or .ndjson".
std::string FormatExtensions(bool for_output) {
  // One piece is one extension for an output, but one format with all its extensions for an input.
  std::vector<std::string> pieces;
  for (const FormatDescription& format : Formats()) {
    if (for_output ? !(Writes(format) && format.extensions_name_output) : !Reads(format)) continue;
    if (for_output) {
      pieces.insert(pieces.end(), format.extensions.begin(), format.extensions.end());
      continue;
    }
    // Without this a readable format with no extensions would leave a piece of just a blank and
    // its name.
    if (format.extensions.empty()) continue;
    std::string piece;
    for (std::size_t i = 0; i < format.extensions.size(); ++i) {
      // Joins within one piece, as in ".jsonl or .ndjson"; the format's name follows once, after
      // the last extension.
      if (i > 0) piece.append(i + 1 == format.extensions.size() ? " or " : ", ");
      piece.append(format.extensions[i]);
    }
    piece.append(" ").append(format.name);
    pieces.push_back(std::move(piece));
  }
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // An input's pieces may hold an "or" of their own.
    if (i > 0) text.append(i + 1 == pieces.size() && for_output ? " or " : ", ");
    text.append(pieces[i]);
  }
  return text;
}

}  // namespace vorn
