#include "app/verb_table.h"

#include <algorithm>
#include <string>

#include "app/check_report.h"
#include "app/conversion_job.h"
#include "app/curator_stages.h"
#include "app/diff_report.h"
#include "app/entry_stages.h"
#include "app/modern_help.h"
#include "curate/entry_key.h"
#include "formats/registry.h"
#include "listfile/program_version.h"
#include "platform/ascii_case.h"
#include "text/message_text.h"

namespace vorn {

namespace {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  return quoted.append(OneLine(text)).append(1, '\'');
}

// What the options set, each a setter of the table's type.

template <bool ModernOptions::*kFlag, bool kValue = true>
std::string SetFlag(const OptionRow&, OptionValue, ModernOptions& options) {
  options.*kFlag = kValue;
  return "";
}

template <std::optional<std::string> ModernOptions::*kText>
std::string SetText(const OptionRow&, OptionValue value, ModernOptions& options) {
  options.*kText = std::string(value.value_or(""));
  return "";
}

// A key of the curator's by what it means, in the key's own words, so that two spellings of
// one key (--unique and --unique=phone_digits, system and System) are one value given twice
// alike; a text that names no key as given, for the job to tell. An empty one given is none.
template <std::optional<std::string> ModernOptions::*kKey>
std::string SetKey(const OptionRow& option, OptionValue value, ModernOptions& options) {
  if (value && value->empty()) return "an empty key for " + option.Named();
  const std::optional<EntryKey> key = value ? EntryKey::Named(*value) : EntryKey::PhoneDigits();
  options.*kKey = key ? key->name() : std::string(*value);
  return "";
}

// Which of doubles --unique keeps.
std::string SetKeep(const OptionRow&, OptionValue value, ModernOptions& options) {
  constexpr std::pair<std::string_view, Keep> kKeeps[] = {{"first", Keep::kFirst},
                                                          {"last", Keep::kLast},
                                                          {"newest", Keep::kNewest},
                                                          {"oldest", Keep::kOldest}};
  for (const auto& [name, keep] : kKeeps) {
    if (*value != name) continue;
    // --keep-last is --keep=last, and the two ask one thing or are wrong.
    if (options.keep_last_given && keep != Keep::kLast) {
      return "--keep is given twice: --keep-last, then --keep=" + std::string(name);
    }
    options.keep = keep;
    return "";
  }
  return "unknown choice " + Quoted(*value) + " for --keep (first, last, newest, oldest)";
}
std::string SetKeepLast(const OptionRow&, OptionValue, ModernOptions& options) {
  if (options.keep && *options.keep != Keep::kLast) {
    return "--keep is given twice: --keep=" + std::string(KeepName(*options.keep)) +
           ", then --keep-last";
  }
  options.keep = Keep::kLast;
  options.keep_last_given = true;
  return "";
}

std::string SetDoubles(const OptionRow&, OptionValue value, ModernOptions& options) {
  if (value->empty()) return "an empty name for --doubles";
  if (*value == "-") return "--doubles writes a file: give it a name";
  options.doubles = std::string(*value);
  return "";
}

// A format of those read (-f) or written (-t).
template <const FormatDescription* ModernOptions::*kFormat, bool kReading>
std::string SetFormat(const OptionRow& option, OptionValue value, ModernOptions& options) {
  const FormatDescription* format = FormatNamed(*value);
  if (format == nullptr || !(kReading ? Reads(*format) : Writes(*format))) {
    return "unknown format " + Quoted(*value) + " for " + option.Named() + " (" +
           FormatNames(kReading, ", ", ", ") + ")";
  }
  options.*kFormat = format;
  return "";
}

std::string SetOutput(const OptionRow&, OptionValue value, ModernOptions& options) {
  if (value->empty()) return "an empty name for --output";
  options.output = std::string(*value);
  return "";
}

std::string SetEncoding(const OptionRow&, OptionValue value, ModernOptions& options) {
  const std::string lowered = AsciiLowered(*value);
  if (lowered == "utf-8" || lowered == "utf8") {
    options.encoding = TextEncoding::kUtf8;
  } else if (lowered == "cp437" || lowered == "ibm437") {
    options.encoding = TextEncoding::kCodePage437;
  } else {
    return "unknown encoding " + Quoted(*value) + " (utf-8, cp437)";
  }
  return "";
}

// The help of -f and -t, from the formats' table.
std::string FromHelp() {
  return "read every input as FORMAT: " + FormatNames(true, ", ", " or ") +
         " (default: what its first bytes are, which must agree with its extension: " +
         FormatExtensions(false) + ")";
}
std::string ToHelp() {
  return "write FORMAT: " + FormatNames(false, ", ", " or ") +
         " (default: from the extension of -o: " + FormatExtensions(true) + "; otherwise " +
         std::string(ReportFormat().name) + " when reading a list, " +
         std::string(ListFormat().name) + " when reading text)";
}

// The formats an option of the writers goes with alone: the tables, JSON, and the formats
// of named values, which have room for where each entry came from (a list, raw text and
// the report have none).
constexpr std::string_view kTables[] = {"csv", "tsv"};
constexpr std::string_view kJsonFormats[] = {"jsonl", "json"};
constexpr std::string_view kNamedValues[] = {"csv", "tsv", "jsonl", "json"};

// The jobs that read their inputs as a conversion does, and take its options of reading.
constexpr VerbSet kReadingJobs{VerbId::kConvert, VerbId::kCheck, VerbId::kDiff};

constexpr OptionRow kConversionOptions[] = {
    {.short_name = 'f',
     .long_name = "from",
     .arity = Arity::kValue,
     .value_name = "FORMAT",
     .composed_help = FromHelp,
     .set = SetFormat<&ModernOptions::from, true>,
     .goes_with = kReadingJobs},
    {.short_name = 't',
     .long_name = "to",
     .arity = Arity::kValue,
     .value_name = "FORMAT",
     .composed_help = ToHelp,
     .set = SetFormat<&ModernOptions::to, false>,
     .goes_with = kReadingJobs},
    {.short_name = 'o',
     .long_name = "output",
     .arity = Arity::kValue,
     .value_name = "FILE",
     .help = "write FILE, put in place only when the whole job is done; FILE may be one of the "
             "inputs (of --check, it is told as the output, not judged) (default, and with -: "
             "standard output)",
     .set = SetOutput,
     .goes_with = {VerbId::kConvert, VerbId::kCheck}},
    {.short_name = 'e',
     .long_name = "encoding",
     .arity = Arity::kValue,
     .value_name = "ENCODING",
     .help = "the text of raw and report: utf-8 or cp437, read and written (default: raw text "
             "read in the one its content shows, both written in utf-8); the other text "
             "formats are always UTF-8",
     .set = SetEncoding,
     .goes_with = kReadingJobs},
    {.long_name = "no-formula-guard",
     .help = "CSV and TSV as the texts stand: by default a text whose first character (after any "
             "apostrophes) is = + - or @ is written with one more apostrophe before it, so "
             "that no spreadsheet runs it as a formula, and read with one apostrophe less",
     .set = SetFlag<&ModernOptions::formula_guard, false>,
     .goes_with = kReadingJobs},
    {.long_name = "lf",
     .help = "with -t csv or tsv, each row ended by a line feed alone, not by CR LF, as awk, "
             "cut and most other tools of Unix read rows (vorn reads either)",
     .set = SetFlag<&ModernOptions::lf_line_ends>,
     .writes = kTables},
    {.long_name = "no-areas",
     .help = "with -t jsonl or json, objects without the member areas: the texts alone, as a "
             "web page or a table wants them; the fields whose areas hold more than their "
             "texts are told of, once for each input, as what is lost",
     .set = SetFlag<&ModernOptions::without_areas>,
     .writes = kJsonFormats},
    {.long_name = "stamp",
     .arity = Arity::kValue,
     .value_name = "WHEN",
     .help = "the moment given to entries without dates: a date and time "
             "(1996-10-20T13:45:30, a zone allowed) or @SECONDS since 1970 (default: "
             "SOURCE_DATE_EPOCH when it is set, otherwise the clock's, read once a run)",
     .set = SetText<&ModernOptions::stamp>,
     .goes_with = kReadingJobs},
    {.long_name = "added-by",
     .arity = Arity::kValue,
     .value_name = "TEXT",
     .help = "the \"added by\" of entries without one, at most 36 characters (default: "
             "\"VORN " VORN_VERSION_TEXT "\")",
     .set = SetText<&ModernOptions::added_by>,
     .goes_with = kReadingJobs},
    {.short_name = 'q',
     .long_name = "quiet",
     .help = "no progress and no warnings",
     .set = SetFlag<&ModernOptions::quiet>,
     .goes_with = kReadingJobs},
    {.long_name = "strict",
     .help = "every warning is an error",
     .set = SetFlag<&ModernOptions::strict>,
     .goes_with = kReadingJobs},
    {.long_name = "keep-going",
     .help = "an input that cannot be read (missing, not of its format, failing as it is "
             "read) is told and passed over, the rest converted, what was read of it kept; "
             "the exit status is then the first such input's",
     .set = SetFlag<&ModernOptions::keep_going>},
};

constexpr OptionRow kCheckOptions[] = {
    {.long_name = "check",
     .help = "read every input as a conversion would, every file beneath a folder given, and "
             "write nothing but a line for each: its format and how that was decided, its entries, "
             "and sound or what was found "
             "(with -t jsonl, a JSON object each); the exit status is 0 when all are sound, "
             "else the worst finding's",
     .set = SetFlag<&ModernOptions::check>,
     .names_verb = true},
};

constexpr OptionRow kUniqueOptions[] = {
    {.long_name = "unique",
     .arity = Arity::kValueAfterEquals,
     .value_name = "KEY",
     .help = "drop doubles: of the entries of the same KEY keep one, the first unless --keep "
             "says (default KEY: "
             "phone_digits, the number the phone dials, which a phone without a digit has "
             "not: a double of none; else fields, as the CSV columns name them, parted by "
             "commas)",
     .set = SetKey<&ModernOptions::unique>,
     .names_verb = true},
    {.long_name = "keep",
     .arity = Arity::kValue,
     .value_name = "WHICH",
     .help = "of doubles keep the first (the default), the last, the newest or the oldest: "
             "the one last edited the latest or the earliest, of those edited at the same "
             "moment the first",
     .set = SetKeep},
    {.long_name = "keep-last", .help = "the same as --keep=last", .set = SetKeepLast},
    {.long_name = "show-doubles",
     .help = "tell of each double dropped (even with -q): the entry it doubles, and whether it "
             "is that entry byte for byte or which fields differ",
     .set = SetFlag<&ModernOptions::show_doubles>},
    {.long_name = "doubles",
     .arity = Arity::kValue,
     .value_name = "FILE",
     .help = "write each double dropped to FILE as JSON Lines: the entry as -t jsonl writes it, "
             "with source and source_entry (its input and number there) and double_of: the "
             "source and source_entry of the entry kept, whether it is the same byte for byte "
             "(same) and the fields that differ (differs); put in place, as -o is, when the "
             "whole job is done, and never one of the inputs",
     .set = SetDoubles},
};

constexpr OptionRow kSortOptions[] = {
    {.long_name = "sort",
     .arity = Arity::kValue,
     .value_name = "KEY",
     .help = "write the entries sorted by KEY (texts byte by byte as stored, dates as "
             "moments; the same KEY in the order read), in bounded memory however many. Each "
             "field of a KEY (here, in --unique and in --diff) may be -FIELD, from the greatest "
             "down, and FIELD: with letters as sort(1)'s: f case-blind, n the number a text "
             "begins with, r descending (--sort=-last_edited,speed:n)",
     .set = SetKey<&ModernOptions::sort>,
     .names_verb = true},
};

constexpr OptionRow kSkipDamagedOptions[] = {
    {.long_name = "skip-damaged",
     .help = "leave out the entries --check calls damaged (a length byte past its area, or "
             "zero bytes only), and tell how many of each input",
     .set = SetFlag<&ModernOptions::skip_damaged>,
     .names_verb = true},
};

constexpr OptionRow kSourceOptions[] = {
    {.long_name = "source",
     .help = "write with each entry where it came from: its input's name as given (- for "
             "standard input) and its number there, as the members or columns source and "
             "source_entry (csv, tsv, jsonl and json)",
     .set = SetFlag<&ModernOptions::source>,
     .names_verb = true,
     .writes = kNamedValues},
};

constexpr OptionRow kDiffOptions[] = {
    {.long_name = "diff",
     .arity = Arity::kValueAfterEquals,
     .value_name = "KEY",
     .operands = "OLD NEW",
     .help = "compare two lists entry by entry, matched by KEY (default phone_digits): what "
             "was added, removed and changed, field by field (with -t jsonl, a JSON object "
             "each); the exit status is 0 when they are the same, 1 when they differ. Of one "
             "KEY, entries alike are the same, the rest paired by the most fields alike",
     .set = SetKey<&ModernOptions::diff>,
     .names_verb = true},
    {.long_name = "texts",
     .help = "with --diff, compare the texts and dates only, as a reader sees them: not "
             "length bytes, nor the bytes of an area past its text",
     .set = SetFlag<&ModernOptions::texts>},
};

constexpr OptionRow kListInputFormatsOptions[] = {
    {.long_name = "list-input-formats",
     .help = "the names of the formats -f reads, one a line",
     .set = SetFlag<&ModernOptions::list_input_formats>,
     .names_verb = true},
};
constexpr OptionRow kListOutputFormatsOptions[] = {
    {.long_name = "list-output-formats",
     .help = "the names of the formats -t writes, one a line",
     .set = SetFlag<&ModernOptions::list_output_formats>,
     .names_verb = true},
};
constexpr OptionRow kListOptionsOptions[] = {
    {.long_name = "list-options",
     .set = SetFlag<&ModernOptions::list_options>,
     .names_verb = true,
     .hidden = true},
};
constexpr OptionRow kHelpOptions[] = {
    {.long_name = "help",
     .help = "display this help and exit",
     .set = SetFlag<&ModernOptions::help>,
     .names_verb = true},
};
constexpr OptionRow kVersionOptions[] = {
    {.long_name = "version",
     .help = "output version information and exit",
     .set = SetFlag<&ModernOptions::version>,
     .names_verb = true},
};

constexpr FileCount kNoFile{.most = 0, .wrong = "takes no FILE"};

constexpr VerbRow kVerbs[] = {
    {.id = VerbId::kConvert,
     .name = "convert",
     .makes = Makes::kJob,
     .options = kConversionOptions,
     .run = RunConversionJob},
    {.id = VerbId::kCheck,
     .name = "check",
     .makes = Makes::kJob,
     .options = kCheckOptions,
     .run = RunCheck},
    {.id = VerbId::kUnique,
     .name = "unique",
     .makes = Makes::kGatheringStage,
     .options = kUniqueOptions,
     .goes_with = {VerbId::kConvert, VerbId::kSort},
     .add = AddUnique},
    {.id = VerbId::kSort,
     .name = "sort",
     .makes = Makes::kGatheringStage,
     .options = kSortOptions,
     .goes_with = {VerbId::kConvert, VerbId::kUnique},
     .add = AddSort},
    {.id = VerbId::kSkipDamaged,
     .name = "skip-damaged",
     .makes = Makes::kStreamingStage,
     .options = kSkipDamagedOptions,
     .goes_with = {VerbId::kConvert, VerbId::kUnique, VerbId::kSort, VerbId::kSource},
     .add = AddSkipDamaged},
    {.id = VerbId::kSource,
     .name = "source",
     .makes = Makes::kStreamingStage,
     .options = kSourceOptions,
     .goes_with = {VerbId::kConvert, VerbId::kUnique, VerbId::kSort},
     .add = AddSource},
    {.id = VerbId::kDiff,
     .name = "diff",
     .makes = Makes::kJob,
     .options = kDiffOptions,
     .files = {.least = 2, .most = 2, .wrong = "compares two lists: give OLD and NEW"},
     .run = RunDiff},
    {.id = VerbId::kListInputFormats,
     .name = "list-input-formats",
     .makes = Makes::kJob,
     .options = kListInputFormatsOptions,
     .files = kNoFile,
     .run = ListInputFormats},
    {.id = VerbId::kListOutputFormats,
     .name = "list-output-formats",
     .makes = Makes::kJob,
     .options = kListOutputFormatsOptions,
     .files = kNoFile,
     .run = ListOutputFormats},
    {.id = VerbId::kListOptions,
     .name = "list-options",
     .makes = Makes::kJob,
     .options = kListOptionsOptions,
     .files = kNoFile,
     .run = ListOptions},
    {.id = VerbId::kHelp,
     .name = "help",
     .makes = Makes::kJob,
     .options = kHelpOptions,
     .answers_any_line = true,
     .run = ShowHelp},
    {.id = VerbId::kVersion,
     .name = "version",
     .makes = Makes::kJob,
     .options = kVersionOptions,
     .answers_any_line = true,
     .run = ShowVersion},
};

}  // namespace

std::span<const VerbRow> VerbTable() { return kVerbs; }

const VerbRow& VerbOf(VerbId id) {
  return *std::find_if(std::begin(kVerbs), std::end(kVerbs),
                       [id](const VerbRow& verb) { return verb.id == id; });
}

}  // namespace vorn
