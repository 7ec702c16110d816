#include "app/modern_command_line.h"

#include <array>

#include "app/command_line.h"
#include "convert/raw_import.h"

namespace vorn {

namespace {

enum class Option { kFrom, kTo, kOutput, kEncoding, kQuiet, kStrict, kHelp, kVersion };

struct OptionName {
  Option option;
  char short_name;  // 0: none
  std::string_view long_name;
  bool takes_value;
};

constexpr std::array<OptionName, 8> kOptions{{
    {Option::kFrom, 'f', "from", true},
    {Option::kTo, 't', "to", true},
    {Option::kOutput, 'o', "output", true},
    {Option::kEncoding, 'e', "encoding", true},
    {Option::kQuiet, 'q', "quiet", false},
    {Option::kStrict, 0, "strict", false},
    {Option::kHelp, 0, "help", false},
    {Option::kVersion, 0, "version", false},
}};

constexpr std::string_view kHelp =
    R"(Usage: vorn [OPTION]... [FILE]...
Convert lists of bulletin-board systems kept in the binary .BBS format (173-byte
entries) to a report, raw text, CSV or JSON Lines, and back into a list.

Every FILE is read in order as one stream of entries; with no FILE, or when FILE
is -, standard input is read. Data goes to standard output, messages to standard
error. The first argument is an option or -: a command line that begins with
anything else, or with -H, -? or -VER, is the old one (below).

  -f, --from=FORMAT      read every input as FORMAT: list, raw, csv or jsonl
                           (default: from each input's extension: .bbs list,
                           .txt raw, .csv csv, .jsonl or .ndjson jsonl;
                           otherwise, and for standard input, list)
  -t, --to=FORMAT        write FORMAT: report, raw, csv, jsonl or list
                           (default: from the extension of -o: .csv, .jsonl,
                           .ndjson or .bbs; otherwise report when reading a
                           list, list when reading text)
  -o, --output=FILE      write FILE, put in place only when the whole job is
                           done; FILE may be one of the inputs (default, and
                           with -: standard output)
  -e, --encoding=ENCODING  the text of raw and report: utf-8 or cp437, read and
                           written (default: utf-8); CSV and JSON Lines are
                           always UTF-8
  -q, --quiet            no progress and no warnings
      --strict           every warning is an error
      --help             display this help and exit
      --version          output version information and exit

Formats:
  list     the binary list: 173-byte entries back to back
  raw      six lines an entry, each a text field's whole area, CR LF
  report   the labelled ten-line blocks, for reading (not read back)
  csv      RFC 4180 with a header row: phone, system, sysop, description,
           speed, software, first_recorded, last_edited, added_by
  jsonl    one JSON object an entry, members named as the CSV columns;
           lossless: back to a list it gives every entry byte for byte

Texts are code page 437 in a list and UTF-8 elsewhere, through one table of all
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
/B:LIST.TXT, /VER and /H.

Exit status:
  0    all entries converted
  2    the command line is wrong; nothing was opened
  50   with --strict: a text cut to fit its field
  53   an input that does not exist
  54   an input that is not in its format (with --strict: a character with no
       byte in code page 437, bytes that are not UTF-8, a column that is no
       field, a byte raw text cannot give back)
  55   standard output is one of the inputs
  59   with --strict: bytes after a list's last whole entry
  61   the disk is full
  62   an input that ends inside an entry
  and the old program's other numbers, each with its message (see vorn(1)).
)";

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

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Takes the value of an option; false with `error` set when it is not one.
bool Take(const OptionName& option, std::string_view value, ModernOptions& options,
          std::string& error) {
  switch (option.option) {
    case Option::kFrom:
    case Option::kTo: {
      const std::optional<Format> format = FormatNamed(Lowered(value));
      const bool reading = option.option == Option::kFrom;
      if (!format || (reading && !Readable(*format))) {
        error = "unknown format " + Quoted(value) + " for --" + std::string(option.long_name) +
                (reading ? " (list, raw, csv, jsonl)" : " (report, raw, csv, jsonl, list)");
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
      const std::string lowered = Lowered(value);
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
  }
  return false;
}

}  // namespace

bool UsesModernCommandLine(std::span<const std::string> arguments) {
  if (arguments.empty() || !StartsWith(arguments.front(), "-")) return false;
  const std::string command_line = BuildCommandLine(arguments);
  // A conversion switch written with a dash (-T:LIST.BBS) was answered with the banner and
  // the usage screen, and still is: no option of this command line looks like one.
  for (const std::string_view dashed : {"-T:", "-RT:", "-B:"}) {
    if (StartsWith(command_line, dashed)) return false;
  }
  return !MatchSwitch(command_line, kScreenSwitches);
}

ParsedCommandLine ParseModernCommandLine(std::span<const std::string> arguments) {
  ParsedCommandLine parsed;
  ModernOptions& options = parsed.options;
  std::string& error = parsed.error;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    if (options_ended || word == "-" || !StartsWith(word, "-")) {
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
        if (!option->takes_value) {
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

std::string_view HelpText() { return kHelp; }

std::string VersionText() {
  return "vorn " VORN_VERSION
         "\n"
         "Converts lists of bulletin-board systems between the .BBS format and text.\n"
         "Copyright (c) 2026 the vorn developers. License MIT.\n";
}

}  // namespace vorn
