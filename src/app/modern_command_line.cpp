#include "app/modern_command_line.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "formats/registry.h"
#include "listfile/import_stamp.h"
#include "platform/ascii_case.h"

namespace vorn {

namespace {

enum class Option {
  kFrom,
  kTo,
  kOutput,
  kEncoding,
  kQuiet,
  kStrict,
  kHelp,
  kVersion,
  kListInputFormats,
  kListOutputFormats,
  kStamp,
  kAddedBy,
  kCheck,
  kUnique,
  kKeepLast,
  kSort,
  kDiff,
  kTexts,
  kShowDoubles,
  kNoFormulaGuard,
};

struct OptionName {
  Option option;
  char short_name;  // 0: none
  std::string_view long_name;
  bool takes_value;
};

constexpr std::array<OptionName, 20> kOptions{{
    {Option::kFrom, 'f', "from", true},
    {Option::kTo, 't', "to", true},
    {Option::kOutput, 'o', "output", true},
    {Option::kEncoding, 'e', "encoding", true},
    {Option::kQuiet, 'q', "quiet", false},
    {Option::kStrict, 0, "strict", false},
    {Option::kHelp, 0, "help", false},
    {Option::kVersion, 0, "version", false},
    {Option::kListInputFormats, 0, "list-input-formats", false},
    {Option::kListOutputFormats, 0, "list-output-formats", false},
    {Option::kStamp, 0, "stamp", true},
    {Option::kAddedBy, 0, "added-by", true},
    {Option::kCheck, 0, "check", false},
    {Option::kUnique, 0, "unique", false},
    {Option::kKeepLast, 0, "keep-last", false},
    {Option::kSort, 0, "sort", true},
    {Option::kDiff, 0, "diff", false},
    {Option::kTexts, 0, "texts", false},
    {Option::kShowDoubles, 0, "show-doubles", false},
    {Option::kNoFormulaGuard, 0, "no-formula-guard", false},
}};

// Options whose value is optional, given only after "=": --unique[=KEY], --diff[=KEY].
constexpr bool TakesOptionalValue(Option option) {
  return option == Option::kUnique || option == Option::kDiff;
}

// The help's own words; the lists of formats and their extensions come from the registry.
constexpr std::string_view kHelpIntroduction =
    R"(Usage: vorn [OPTION]... [FILE]...
Convert lists of bulletin-board systems kept in the binary .BBS format (173-byte
entries) into the text formats below, and back into a list.

Every FILE is read in order as one stream of entries; with no FILE, or when FILE
is -, standard input is read. Data goes to standard output, messages to standard
error. Options and files come in any order. A command line that holds no
option and does not begin with -, or one that begins with an old switch (/T:,
/RT:, /B:, /VER, /H, /?, -H, -? or -VER), is the old one (below).

)";

constexpr std::string_view kHelpOtherOptions =
    R"(  -o, --output=FILE      write FILE, put in place only when the whole job is
                           done; FILE may be one of the inputs (default, and
                           with -: standard output)
  -e, --encoding=ENCODING  the text of raw and report: utf-8 or cp437, read and
                           written (default: raw text read in the one its
                           content shows, both written in utf-8); the other
                           text formats are always UTF-8
      --no-formula-guard CSV and TSV as the texts stand: by default a text
                           whose first character (after any apostrophes) is
                           = + - or @ is written with one more apostrophe
                           before it, so that no spreadsheet runs it as a
                           formula, and read with one apostrophe less
      --stamp=WHEN       the moment given to entries without dates: a date and
                           time (1996-10-20T13:45:30, a zone allowed) or
                           @SECONDS since 1970 (default: SOURCE_DATE_EPOCH when
                           it is set, otherwise the clock's, read once a run)
      --added-by=TEXT    the "added by" of entries without one, at most 36
                           characters (default: ")"
    "VORN " VORN_VERSION_TEXT R"(")
      --check            read every input as a conversion would and write
                           nothing but a line for each: its format and how that
                           was decided, its entries, and sound or what was found
                           (with -t jsonl, a JSON object each); the exit status
                           is 0 when all are sound, else the worst finding's
      --unique[=KEY]     drop doubles: of the entries of the same KEY keep the
                           first (default KEY: phone_digits, the number the
                           phone dials, which a phone without a digit has not:
                           a double of none; else fields, as the CSV columns
                           name them, parted by commas)
      --keep-last        of doubles keep the last
      --sort=KEY         write the entries sorted by KEY (texts byte by byte as
                           stored, dates as moments; the same KEY in the order
                           read), in bounded memory however many
      --diff[=KEY] OLD NEW  compare two lists entry by entry, matched by KEY
                           (default phone_digits): what was added, removed and
                           changed, field by field (with -t jsonl, a JSON object
                           each); the exit status is 0 when they are the same, 1
                           when they differ. Of one KEY, entries alike are the
                           same, the rest paired by the most fields alike
      --texts            with --diff, compare the texts and dates only, as a
                           reader sees them: not length bytes, nor the bytes of
                           an area past its text
      --show-doubles     with --unique, tell of each double dropped
  -q, --quiet            no progress and no warnings
      --strict           every warning is an error
      --list-input-formats   the names of the formats -f reads, one a line
      --list-output-formats  the names of the formats -t writes, one a line
      --help             display this help and exit
      --version          output version information and exit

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
       input: it is replaced once the job is done)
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

// `words` after `first` (padded to its column), wrapped to the help's width; each later
// line begins at `indent`.
void AppendWrapped(std::string& help, std::string_view first, std::size_t column,
                   std::string_view words, std::size_t indent) {
  std::string line(first);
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

std::string ComposeHelp() {
  std::string help(kHelpIntroduction);
  AppendWrapped(help, "  -f, --from=FORMAT", kOptionColumn,
                "read every input as FORMAT: " + FormatNames(true, ", ", " or ") +
                    " (default: what its first bytes are, which must agree with its "
                    "extension: " +
                    FormatExtensions(false) + ")",
                kOptionColumn + 2);
  AppendWrapped(help, "  -t, --to=FORMAT", kOptionColumn,
                "write FORMAT: " + FormatNames(false, ", ", " or ") +
                    " (default: from the extension of -o: " + FormatExtensions(true) +
                    "; otherwise " + std::string(ReportFormat().name) + " when reading a list, " +
                    std::string(ListFormat().name) + " when reading text)",
                kOptionColumn + 2);
  help += kHelpOtherOptions;
  help += "Formats:\n";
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

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

// The long option `name` stands for, by its full name or an unambiguous beginning.
const OptionName* LongOption(std::string_view name, std::string& error) {
  const OptionName* found = nullptr;
  for (const OptionName& option : kOptions) {
    if (option.long_name == name) return &option;
    if (!StartsWith(option.long_name, name)) continue;
    if (found != nullptr) {
      error = "option " + Quoted("--" + std::string(name)) + " is ambiguous";
      return nullptr;
    }
    found = &option;
  }
  if (found == nullptr) error = "unrecognized option " + Quoted("--" + std::string(name));
  return found;
}

const OptionName* ShortOption(char name) {
  for (const OptionName& option : kOptions) {
    if (option.short_name == name && name != 0) return &option;
  }
  return nullptr;
}

// Takes the value of an option; false with `error` set when it is not one.
bool Take(const OptionName& option, std::string_view value, ModernOptions& options,
          std::string& error) {
  switch (option.option) {
    case Option::kFrom:
    case Option::kTo: {
      const FormatDescription* format = FormatNamed(value);
      const bool reading = option.option == Option::kFrom;
      if (format == nullptr || !(reading ? Reads(*format) : Writes(*format))) {
        error = "unknown format " + Quoted(value) + " for --" + std::string(option.long_name) +
                " (" + FormatNames(reading, ", ", ", ") + ")";
        return false;
      }
      (reading ? options.from : options.to) = format;
      return true;
    }
    case Option::kOutput:
      if (value.empty()) {
        error = "an empty name for --output";
        return false;
      }
      options.output = std::string(value);
      return true;
    case Option::kEncoding: {
      const std::string lowered = AsciiLowered(value);
      if (lowered == "utf-8" || lowered == "utf8") {
        options.encoding = TextEncoding::kUtf8;
      } else if (lowered == "cp437" || lowered == "ibm437") {
        options.encoding = TextEncoding::kCodePage437;
      } else {
        error = "unknown encoding " + Quoted(value) + " (utf-8, cp437)";
        return false;
      }
      return true;
    }
    case Option::kQuiet:
      options.quiet = true;
      return true;
    case Option::kStrict:
      options.strict = true;
      return true;
    case Option::kHelp:
      options.help = true;
      return true;
    case Option::kVersion:
      options.version = true;
      return true;
    case Option::kListInputFormats:
      options.list_input_formats = true;
      return true;
    case Option::kListOutputFormats:
      options.list_output_formats = true;
      return true;
    case Option::kStamp:
      options.stamp = std::string(value);
      return true;
    case Option::kAddedBy:
      options.added_by = std::string(value);
      return true;
    case Option::kCheck:
      options.check = true;
      return true;
    case Option::kUnique:
      options.unique = std::string(value);
      return true;
    case Option::kKeepLast:
      options.keep_last = true;
      return true;
    case Option::kSort:
      if (value.empty()) {
        error = "an empty key for --sort";
        return false;
      }
      options.sort = std::string(value);
      return true;
    case Option::kDiff:
      options.diff = std::string(value);
      return true;
    case Option::kTexts:
      options.texts = true;
      return true;
    case Option::kShowDoubles:
      options.show_doubles = true;
      return true;
    case Option::kNoFormulaGuard:
      options.formula_guard = false;
      return true;
  }
  return false;
}

}  // namespace

bool UsesModernCommandLine(std::span<const std::string> arguments) {
  if (arguments.empty()) return false;
  const std::string command_line = BuildCommandLine(arguments);
  // A conversion switch written with a dash (-T:LIST.BBS) was answered with the banner and
  // the usage screen, and still is: no option of this command line looks like one.
  for (const std::string_view dashed : {"-T:", "-RT:", "-B:"}) {
    if (StartsWith(command_line, dashed)) return false;
  }
  if (MatchSwitch(command_line, kScreenSwitches) || MatchSwitch(command_line, kJobSwitches)) {
    return false;
  }
  if (StartsWith(arguments.front(), "-")) return true;
  // Files first and options after them (vorn list.bbs -t csv), as GNU's tools take them;
  // a lone "-" is standard input, no option.
  return std::any_of(arguments.begin() + 1, arguments.end(), [](const std::string& word) {
    return word.size() > 1 && word.front() == '-';
  });
}

ParsedCommandLine ParseModernCommandLine(std::span<const std::string> arguments) {
  ParsedCommandLine parsed;
  ModernOptions& options = parsed.options;
  std::string& error = parsed.error;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    if (options_ended || word == "-" || !StartsWith(word, "-")) {
      // No file has an empty name: an unset shell variable, most likely ("$list").
      if (word.empty()) {
        error = "an empty name for an input";
        return parsed;
      }
      options.files.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    if (StartsWith(word, "--")) {
      const std::string_view body = word.substr(2);
      const std::size_t equals = body.find('=');
      const OptionName* option = LongOption(body.substr(0, equals), error);
      if (option == nullptr) return parsed;
      std::string_view value;
      if (equals != std::string_view::npos) {
        if (!option->takes_value && !TakesOptionalValue(option->option)) {
          error = "option " + Quoted("--" + std::string(option->long_name)) +
                  " doesn't allow an argument";
          return parsed;
        }
        value = body.substr(equals + 1);
      } else if (option->takes_value) {
        if (i + 1 == arguments.size()) {
          error =
              "option " + Quoted("--" + std::string(option->long_name)) + " requires an argument";
          return parsed;
        }
        value = arguments[++i];
      }
      if (!Take(*option, value, options, error)) return parsed;
      continue;
    }
    // Short options, bundled: -qt csv, -tcsv.
    for (std::size_t j = 1; j < word.size(); ++j) {
      const OptionName* option = ShortOption(word[j]);
      if (option == nullptr) {
        error = "invalid option -- " + Quoted(word.substr(j, 1));
        return parsed;
      }
      if (!option->takes_value) {
        Take(*option, "", options, error);
        continue;
      }
      std::string_view value = word.substr(j + 1);
      if (value.empty()) {
        if (i + 1 == arguments.size()) {
          error = "option requires an argument -- " + Quoted(word.substr(j, 1));
          return parsed;
        }
        value = arguments[++i];
      }
      if (!Take(*option, value, options, error)) return parsed;
      break;
    }
  }
  return parsed;
}

const std::string& HelpText() {
  static const std::string help = ComposeHelp();
  return help;
}

std::string FormatList(bool reading) {
  std::string list = FormatNames(reading, "\n", "\n");
  return list + "\n";
}

std::string VersionText() {
  return "vorn " VORN_VERSION
         "\n"
         "Converts lists of bulletin-board systems between the .BBS format and text.\n"
         "Copyright (c) 2026 the vorn developers. License MIT.\n";
}

}  // namespace vorn
