#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "listfile/entry_stream.h"
#include "listfile/import_stamp.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "text/code_page.h"

namespace vorn {

// What raw text read without -e takes its encoding to be: nothing until its first line that
// holds a byte from 80h on, which decides (the lines before it are ASCII, alike in both).
using EncodingFound = std::optional<TextEncoding>;

// What a source of the command line that reports in words is made with: its input, the
// run's one stamp for entries without dates, the text encoding -e orders (for the formats it
// concerns; nothing: raw text's content decides it), where to tell of what is lost, and
// whether CSV reads off the apostrophe that keeps a spreadsheet from running a text as a
// formula (--no-formula-guard: no); where raw text read by its content tells the encoding
// it took, as soon as it takes it (nullptr: nowhere).
struct Reading {
  InputFile& input;
  ImportStamp& stamp;
  std::optional<TextEncoding> encoding;
  Warnings& warnings;
  bool formula_guard;
  EncodingFound* encoding_found = nullptr;
};

// What a sink is made with. `terminal`: the output is a terminal, which would act on the
// control bytes of a text written as it stands; `formula_guard`: whether CSV and TSV put
// that apostrophe before a text a spreadsheet would take for a formula; `tell`, when given,
// hears a line for the user of what the sink did that is no loss (how many texts were
// guarded so). The switches a user may turn on: `lf_line_ends`, CSV's and TSV's rows end in
// LF alone, not CR LF (--lf); `without_areas`, JSON Lines and JSON leave out the `areas`
// member, each field that has one told of as a loss (--no-areas); `with_source`, each entry
// is written with the name of its input and its number there, as the members or columns
// `source` and `source_entry` (--source: CSV, TSV, JSON Lines and JSON have them).
struct Writing {
  OutputFile& output;
  TextEncoding encoding;
  bool terminal;
  Warnings& warnings;
  bool formula_guard;
  std::function<void(const std::string&)> tell;
  bool lf_line_ends = false;
  bool without_areas = false;
  bool with_source = false;
};

using SourceMaker = std::unique_ptr<EntrySource> (*)(const Reading& reading);
using SinkMaker = std::unique_ptr<EntrySink> (*)(const Writing& writing);

// How plainly an input's first bytes are of a format: not at all; possibly (nothing says
// otherwise, nor enough for it: an extension's claim holds, content alone does not decide);
// perhaps (enough to be taken by content); or plainly (a mark of the format's own).
enum class Likeness { kNone, kPossibly, kPerhaps, kPlainly };
// The first bytes of an input, as many as are read to tell its format (at most a buffer);
// `whole` when the input ends within them.
struct FirstBytes {
  std::string_view bytes;
  bool whole = false;
};
using LikenessTest = Likeness (*)(const FirstBytes& first) noexcept;

// One format as the command line knows it: a row of the registry's table (registry.cpp),
// from which the look-ups by name and by extension, the formats of --help, the list in a
// message and the completion's list are all read. A row names what it has; what it leaves
// out is none or no.
struct FormatDescription {
  std::string_view name;
  // Other names it goes by on the command line, for -f and -t alike; any of either case.
  std::span<const std::string_view> other_names = {};
  // The endings of a file name that say a file holds it (".bbs"), compared without regard
  // to case.
  std::span<const std::string_view> extensions = {};
  // Whether those endings name it for an output too, so that -o's extension chooses it.
  bool extensions_name_output = false;
  // Bytes that are not text: never written to a terminal.
  bool binary = false;
  // Whether the entries read are the input's bytes as they stand, entry after entry from
  // its start (a list), so that they can be read there again.
  bool entries_are_bytes = false;
  // What --help says of it, after its name; lines of at most 60 columns, "\n" between.
  std::string_view help;
  // What messages call it ("JSON Lines"), and why an input claimed to be of it is not
  // ("it does not begin with an object").
  std::string_view noun;
  std::string_view not_of_it;
  SourceMaker make_source = nullptr;  // nullptr: it is not read back
  SinkMaker make_sink = nullptr;      // nullptr: it is not written
  // How plainly an input is of it, from its first bytes.
  LikenessTest likeness = nullptr;
};

}  // namespace vorn
