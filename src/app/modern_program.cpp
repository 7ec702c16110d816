#include "app/modern_program.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <system_error>
#include <utility>

#include "app/check_report.h"
#include "app/diff_report.h"
#include "app/error_trap.h"
#include "app/import_options.h"
#include "app/modern_command_line.h"
#include "app/modern_program_messages.h"
#include "convert/conversion.h"
#include "curate/entry_key.h"
#include "formats/registry.h"
#include "listfile/calendar.h"
#include "platform/error_stream.h"
#include "platform/input_file.h"
#include "platform/job_output.h"
#include "platform/local_clock.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "platform/output_name.h"
#include "platform/system_calls.h"
#include "text/code_page.h"
#include "text/columns.h"
#include "text/iso_date.h"
#include "text/message_text.h"

namespace vorn {

namespace {

constexpr int kWrongCommandLine = 2;

// "vorn: NAME: message (what) (the system's reason)", on one line whatever the name holds.
std::string ErrorLine(const NumberedError& failure) {
  std::string line = "vorn: ";
  if (!failure.subject().empty()) line += OneLine(failure.subject()) + ": ";
  line += ErrorText(failure.number());
  if (!failure.detail().empty()) line += " (" + MessageOnOneLine(failure.detail()) + ")";
  if (failure.system_error() != 0) {
    line += " (" + std::string(sys::ErrorDescription(failure.system_error())) + ")";
  }
  return line;
}

// A wrong command line, which may hold any bytes the user typed.
void TellWrongCommandLine(ErrorStream& err, std::string_view wrong) noexcept {
  err.PrintQuietly("vorn: " + MessageOnOneLine(wrong) + ". Try 'vorn --help'.");
}

// Text for standard output (help, version), every write and the close checked.
void WriteToStandardOutput(std::string_view text) {
  OutputFile out = OutputFile::StandardOutput();
  out.Append(text);
  out.Close();
}

// Whether the output is a terminal, by whatever name -o gives it (/dev/tty, /dev/stdout).
bool OutputIsTerminal(const std::optional<std::string>& output) {
  return output && *output != "-" ? NamesTerminal(*output) : StandardOutputIsTerminal();
}

// What is wrong with writing `to` where the output goes: a binary list on a terminal.
std::string Unwritable(const Conversion& conversion) {
  if (conversion.to->binary && OutputIsTerminal(conversion.output)) {
    std::string wrong = std::string("a ")
                            .append(conversion.to->name)
                            .append(" is binary and is not written to a terminal");
    if (conversion.output)
      wrong.append(", which '").append(OneLine(*conversion.output)).append("' is");
    return wrong.append("; give -o FILE or a pipe");
  }
  return "";
}

// The key a curator's option names; nothing, with the line for the user in `wrong`, when
// it names none.
std::optional<EntryKey> KeyOf(std::string_view option, const std::string& names,
                              std::string& wrong) {
  if (names.empty()) return EntryKey::PhoneDigits();
  std::optional<EntryKey> key = EntryKey::Named(names);
  if (!key) {
    wrong = std::string(option)
                .append(" names no key: '")
                .append(names)
                .append("' (phone_digits, ")
                .append(ColumnNameList())
                .append(", parted by commas)");
  }
  return key;
}

// What --unique, --keep-last, --sort and --show-doubles ask; a wrong one is a line for the user.
std::string CurationOf(const ModernOptions& options, Curation& curation) {
  std::string wrong;
  if (options.unique) curation.unique = KeyOf("--unique", *options.unique, wrong);
  if (options.sort && wrong.empty()) curation.sort = KeyOf("--sort", *options.sort, wrong);
  if (wrong.empty() && options.keep_last && !options.unique) {
    wrong = "--keep-last goes with --unique";
  }
  if (wrong.empty() && options.texts) wrong = "--texts goes with --diff";
  curation.keep_last = options.keep_last;
  curation.show_doubles = options.show_doubles;
  return wrong;
}

// Whether the last piece of a name has an extension: a dot after its first character.
bool HasExtension(std::string_view name) {
  const std::string_view last = name.substr(name.rfind('/') + 1);
  return last.find('.', 1) != std::string_view::npos;
}

// The conversion the options ask for; a wrong combination is a line for the user. The
// output's format may still be open, to be the default of the first input's.
std::string Plan(const ModernOptions& options, Conversion& conversion) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.emplace_back("-");
  for (const std::string& name : files) conversion.inputs.push_back({name, options.from});
  if (options.output && *options.output != "-") conversion.output = options.output;
  conversion.to = options.to;
  if (conversion.output) {
    const FormatDescription* named = OutputFormatOfName(*conversion.output);
    if (conversion.to == nullptr && named == nullptr && HasExtension(*conversion.output)) {
      return std::string("the extension of '")
          .append(OneLine(*conversion.output))
          .append("' names no format (")
          .append(FormatExtensions(true))
          .append(" do); give -t FORMAT");
    }
    // A list under a text's name, or text under a list's, is a file that every other tool
    // will take for what it is not.
    if (conversion.to != nullptr && named != nullptr && named->binary != conversion.to->binary) {
      return std::string("-t ")
          .append(conversion.to->name)
          .append(" writes ")
          .append(conversion.to->binary ? "a binary list" : "text")
          .append(", but the name '")
          .append(*conversion.output)
          .append("' says ")
          .append(named->noun)
          .append("; give the output a name of its format");
    }
    if (conversion.to == nullptr) conversion.to = named;
  }
  conversion.encoding = options.encoding;
  conversion.formula_guard = options.formula_guard;
  std::string wrong;
  const ImportOptions import = ImportOptionsOf(options, wrong);
  if (!wrong.empty()) return wrong;
  conversion.stamp = import.stamp;
  conversion.added_by = import.added_by;
  if (std::string wrong_curation = CurationOf(options, conversion.curation);
      !wrong_curation.empty()) {
    return wrong_curation;
  }
  return conversion.to != nullptr ? Unwritable(conversion) : "";
}

std::optional<std::uint64_t> TotalLength(const Conversion& conversion) {
  std::uint64_t total = 0;
  for (const Conversion::Input& input : conversion.inputs) {
    const std::optional<std::uint64_t> length = InputFile::LengthOf(input.name);
    if (!length) return std::nullopt;
    total += *length;
  }
  return total;
}

}  // namespace

int RunModernProgram(std::span<const std::string> arguments, WritesBehind& behind) noexcept {
  const ParsedCommandLine parsed = ParseModernCommandLine(arguments);
  const ModernOptions& options = parsed.options;
  // Progress only when its line cannot land among the data on the same terminal.
  ErrorStream err(!options.quiet && parsed.error.empty() && !OutputIsTerminal(options.output),
                  behind);
  if (!parsed.error.empty()) {
    TellWrongCommandLine(err, parsed.error);
    return kWrongCommandLine;
  }
  std::optional<ModernMessages> messages;
  // Everything below reports its failures here, once.
  try {
    if (options.help) {
      WriteToStandardOutput(HelpText());
      return kNormalEnd;
    }
    if (options.version) {
      WriteToStandardOutput(VersionText());
      return kNormalEnd;
    }
    if (options.list_input_formats || options.list_output_formats) {
      WriteToStandardOutput(FormatList(options.list_input_formats));
      return kNormalEnd;
    }
    if (options.diff) {
      messages.emplace(err, options, std::nullopt);
      const int status = RunDiff(options, err, *messages, behind);
      messages->Summarize(false);
      return status;
    }
    if (options.check) {
      std::string wrong;
      if (options.output) wrong = "--check writes its verdicts to standard output, not to -o";
      if (options.to != nullptr && options.to->name != "jsonl") {
        wrong = "--check writes its verdicts as text, or with -t jsonl as JSON Lines";
      }
      if (!wrong.empty()) {
        TellWrongCommandLine(err, wrong);
        return kWrongCommandLine;
      }
      return RunCheck(options, err, behind);
    }
    Conversion conversion;
    if (const std::string wrong = Plan(options, conversion); !wrong.empty()) {
      TellWrongCommandLine(err, wrong);
      return kWrongCommandLine;
    }
    messages.emplace(err, options, TotalLength(conversion));
    // Standard output, when it is the output, is never one of the inputs.
    OpenedInput first = OpenInput(conversion.inputs.front(),
                                  conversion.output ? std::nullopt : StandardOutputReadBack());
    if (conversion.to == nullptr) {
      // A report of a list to read, a list of text to keep.
      conversion.to = first.format.format == &ListFormat() ? &ReportFormat() : &ListFormat();
      if (const std::string wrong = Unwritable(conversion); !wrong.empty()) {
        TellWrongCommandLine(err, wrong);
        return kWrongCommandLine;
      }
    }
    RunConversion(conversion, std::move(first), *messages, *messages, behind);
    messages->Summarize(false);
    return kNormalEnd;
  } catch (const NumberedError& caught) {
    // The output was abandoned on the way here: a write of it that failed first is the one
    // reported.
    const NumberedError& failure = behind.FirstFailure(caught);
    if (messages) messages->Summarize(true);
    err.PrintQuietly(ErrorLine(failure));
    return failure.number();
  } catch (const std::bad_alloc&) {
    const NumberedError out_of_memory(error::kOutOfMemory);
    const NumberedError& failure = behind.FirstFailure(out_of_memory);
    err.PrintQuietly(ErrorLine(failure));
    return failure.number();
  }
}

}  // namespace vorn
