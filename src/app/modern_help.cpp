#include "app/modern_help.h"

#include <algorithm>
#include <string_view>

#include "app/screens.h"
#include "app/verb_table.h"
#include "formats/registry.h"
#include "listfile/program_version.h"
#include "platform/output_file.h"

namespace vorn {

namespace {

// The help's own words; the options come from the verb table, the formats and their
// extensions from the registry.
constexpr std::string_view kHelpIntroduction =
    R"(Usage: vorn [OPTION]... [FILE]...
Convert lists of bulletin-board systems kept in the binary .BBS format (173-byte
entries) into the text formats below, and back into a list.

Every FILE is read in order as one stream of entries; with no FILE, or when FILE
is -, standard input is read. Data goes to standard output, messages to standard
error. Options and files come in any order; an option that does not go with the
rest of the line (--sort with --diff), or one given twice with two values, is a
wrong command line. A command line that holds no option and does not begin with
-, or one that begins with an old switch (/T:, /RT:, /B:, /VER, /H, /?, -H, -?
or -VER), is the old one (below).

)";

constexpr std::string_view kHelpTheRest =
    R"(Texts are code page 437 in a list and UTF-8 elsewhere, through one table of all
256 bytes (the old screen's glyphs for the control bytes, U+2400 for NUL); dates
are local date and time, 1996-10-20T13:45:30. An entry written from text takes
the moment of the import for a missing date, and ")"
    "VORN " VORN_VERSION_TEXT R"(" for a missing
"added by". A text cut to fit its field, a character code page 437 has no byte
for (stored as ?), bytes after a list's last whole entry: each is a warning.

Examples:
  vorn -t csv LIST.BBS > list.csv
  vorn -o list.jsonl list.bbs
  cat a.bbs | vorn -t report | less
  vorn -f jsonl -t list -o merged.bbs a.jsonl b.jsonl

The old command line stays as it was: vorn /T:LIST.BBS, /RT:LIST.BBS,
/B:LIST.TXT, /VER, /H and /?.

Exit status:
  0    all entries converted (--check: every input sound; --diff: the same)
  1    --diff: the lists differ
  2    the command line is wrong; nothing was opened
  50   with --strict: a text cut to fit its field
  53   an input that does not exist
  54   an input that is not in its format (with --strict: a character with no
       byte in code page 437, bytes that are not UTF-8, a column that is no
       field, a byte raw text cannot give back)
  55   an input is where the output is written as the run goes: standard
       output, or a FIFO or descriptor -o names (a file -o names may be an
       input: it is replaced once the job is done); or an input is where
       standard error goes (then told nowhere: it would land in the input)
  57   a read or write error of the device, or an input that changed while it
       was read
  59   with --strict: bytes after a list's last whole entry
  61   the disk is full
  62   an input that ends inside an entry
  and the old program's other numbers, each with its message (see vorn(1)).
)";

constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kOptionColumn = 25;  // where an option's words begin
constexpr std::size_t kFormatColumn = 11;  // where a format's words begin
// Between an option and its words at least this much, as help2man looks for.
constexpr std::string_view kGap = "  ";

// `words` after `first` (padded to its column, and apart from it), wrapped to the help's
// width; each later line begins at `indent`.
void AppendWrapped(std::string& help, std::string_view first, std::size_t column,
                   std::string_view words, std::size_t indent) {
  std::string line(first);
  if (!line.empty() && line.size() + kGap.size() > column) line += kGap;
  line.resize(std::max(line.size(), column), ' ');
  bool line_has_words = false;
  while (!words.empty()) {
    const std::size_t blank = std::min(words.find(' '), words.size());
    const std::string_view word = words.substr(0, blank);
    words.remove_prefix(std::min(blank + 1, words.size()));
    if (line_has_words && line.size() + 1 + word.size() > kHelpWidth) {
      help += line + '\n';
      line.assign(indent, ' ');
      line_has_words = false;
    }
    if (line_has_words) line += ' ';
    line += word;
    line_has_words = true;
  }
  help += line + '\n';
}

// "  -f, --from=FORMAT", "      --unique[=KEY]", "      --diff[=KEY] OLD NEW".
std::string OptionLabel(const OptionRow& option) {
  std::string label =
      option.short_name != 0 ? std::string("  -") + option.short_name + ", " : std::string(6, ' ');
  label += option.Named();
  if (option.arity == Arity::kValue) label.append("=").append(option.value_name);
  if (option.arity == Arity::kValueAfterEquals) {
    label.append("[=").append(option.value_name).append("]");
  }
  if (!option.operands.empty()) label.append(" ").append(option.operands);
  return label;
}

std::string ComposeHelp() {
  std::string help(kHelpIntroduction);
  for (const VerbRow& verb : VerbTable()) {
    for (const OptionRow& option : verb.options) {
      if (option.hidden) continue;
      const std::string words =
          option.composed_help != nullptr ? option.composed_help() : std::string(option.help);
      AppendWrapped(help, OptionLabel(option), kOptionColumn, words, kOptionColumn + 2);
    }
  }
  help += "\nFormats:\n";
  for (const FormatDescription& format : Formats()) {
    std::string_view lines = format.help;
    std::string first = "  " + std::string(format.name);
    for (;;) {
      const std::size_t end = std::min(lines.find('\n'), lines.size());
      AppendWrapped(help, first, kFormatColumn, lines.substr(0, end), kFormatColumn);
      if (end == lines.size()) break;
      lines.remove_prefix(end + 1);
      first.clear();
    }
  }
  help += '\n';
  help += kHelpTheRest;
  return help;
}

// Text for standard output, every write and the close checked.
int WriteToStandardOutput(std::string_view text) {
  OutputFile out = OutputFile::StandardOutput();
  out.Append(text);
  out.Close();
  return kNormalEnd;
}

}  // namespace

const std::string& HelpText() {
  static const std::string help = ComposeHelp();
  return help;
}

std::string VersionText() {
  return "vorn " VORN_VERSION
         "\n"
         "Converts lists of bulletin-board systems between the .BBS format and text.\n"
         "Copyright (c) 2026 the vorn developers. License MIT.\n";
}

std::string FormatList(bool reading) {
  std::string list = FormatNames(reading, "\n", "\n");
  return list + "\n";
}

std::string OptionList() {
  std::string list;
  for (const VerbRow& verb : VerbTable()) {
    for (const OptionRow& option : verb.options) {
      if (option.hidden) continue;
      if (option.short_name != 0) list.append("-").append(1, option.short_name).append(" ");
      list += option.Named() + (option.arity == Arity::kValue ? "=" : "") + "\n";
    }
  }
  return list;
}

int ShowHelp(JobContext&) { return WriteToStandardOutput(HelpText()); }
int ShowVersion(JobContext&) { return WriteToStandardOutput(VersionText()); }
int ListInputFormats(JobContext&) { return WriteToStandardOutput(FormatList(true)); }
int ListOutputFormats(JobContext&) { return WriteToStandardOutput(FormatList(false)); }
int ListOptions(JobContext&) { return WriteToStandardOutput(OptionList()); }

}  // namespace vorn
