#include "app/modern_program.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <new>
#include <system_error>
#include <utility>

#include "app/check_report.h"
#include "app/error_trap.h"
#include "app/import_options.h"
#include "app/modern_command_line.h"
#include "convert/conversion.h"
#include "formats/registry.h"
#include "listfile/calendar.h"
#include "platform/error_stream.h"
#include "platform/input_file.h"
#include "platform/local_clock.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "platform/system_calls.h"
#include "text/code_page.h"
#include "text/iso_date.h"

namespace vorn {

namespace {

constexpr int kWrongCommandLine = 2;
// Warnings of one kind about one file that are shown one by one; the rest are counted.
constexpr int kWarningsShown = 3;

std::string WhereAndWhat(std::uint64_t entry, std::string_view field, std::string_view detail) {
  std::string text;
  if (entry > 0) text += "entry " + std::to_string(entry) + ", ";
  if (!field.empty()) text += std::string(field) + ": ";
  return text + std::string(detail);
}

// "vorn: NAME: message (what) (the system's reason)".
std::string ErrorLine(const NumberedError& failure) {
  std::string line = "vorn: ";
  if (!failure.subject().empty()) line += failure.subject() + ": ";
  line += ErrorText(failure.number());
  if (!failure.detail().empty()) line += " (" + failure.detail() + ")";
  if (failure.system_error() != 0) {
    line += " (" + std::string(sys::ErrorDescription(failure.system_error())) + ")";
  }
  return line;
}

// What the run tells on standard error: warnings (or, when strict, the first of them as an
// error), and progress while it reads.
class Messages final : public Warnings, public ConversionProgress {
 public:
  Messages(ErrorStream& err, const ModernOptions& options, std::optional<std::uint64_t> total)
      : err_(err), quiet_(options.quiet), strict_(options.strict), total_(total) {}

  void Warn(Loss loss, std::string_view subject, std::uint64_t entry, std::string_view field,
            std::string_view detail) override {
    if (strict_) {
      RaiseError(NumberedError(KindOf(loss).strict_number, 0, std::string(subject),
                               WhereAndWhat(entry, field, detail)));
    }
    if (quiet_) return;
    if (seen_ == nullptr || seen_kind_ != loss || seen_subject_ != subject) {
      // A list may bring a warning for every entry: the count of the kind last told is
      // kept at hand, so that most of them cost no look-up.
      seen_ = &counts_[{loss, std::string(subject)}];
      seen_kind_ = loss;
      seen_subject_ = subject;
    }
    if (++*seen_ > kWarningsShown) return;
    err_.Print("vorn: " + std::string(subject) + ": warning: " +
               WhereAndWhat(entry, field, detail) + std::string(KindOf(loss).consequence));
  }

  // How many warnings were not shown one by one; `quietly` when the run is ending with a
  // failure that is yet to be told.
  void Summarize(bool quietly) {
    for (const auto& [key, count] : counts_) {
      if (count <= kWarningsShown) continue;
      const std::string line = "vorn: " + key.second +
                               ": warning: " + std::to_string(count - kWarningsShown) + " more " +
                               std::string(KindOf(key.first).plural);
      if (quietly) {
        err_.PrintQuietly(line);
      } else {
        err_.Print(line);
      }
    }
    counts_.clear();
    seen_ = nullptr;
  }

  void Started() override {}
  void Reading(const InputFile& input) override {
    if (current_ != nullptr) done_bytes_ += current_->consumed();
    current_ = &input;
  }
  void Step() override {
    if ((++entries_ & 0x3FF) != 0 || !err_.ProgressDue()) return;
    const std::uint64_t bytes = done_bytes_ + (current_ != nullptr ? current_->consumed() : 0);
    const double seconds = static_cast<double>(err_.Elapsed()) / 1000.0;
    std::string text = "vorn: ";
    if (total_ && *total_ > 0) {
      text += std::to_string(bytes * 100 / *total_) + "%, ";
    }
    text += std::to_string(entries_) + " entries, ";
    const auto tenths = static_cast<std::uint64_t>(static_cast<double>(bytes) / 1e5 / seconds);
    text += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB/s";
    err_.ShowProgress(text);
  }
  void Confirm() override { err_.ClearProgress(); }
  void Finished(std::string_view) override { err_.ClearProgress(); }

 private:
  ErrorStream& err_;
  bool quiet_;
  bool strict_;
  std::optional<std::uint64_t> total_;
  std::map<std::pair<Loss, std::string>, std::uint64_t> counts_;
  // The count of the kind and subject last told (a node of `counts_`, which stays put).
  std::uint64_t* seen_ = nullptr;
  Loss seen_kind_{};
  std::string seen_subject_;
  const InputFile* current_ = nullptr;
  std::uint64_t done_bytes_ = 0;
  std::uint64_t entries_ = 0;
};

// Text for standard output (help, version), every write and the close checked.
void WriteToStandardOutput(std::string_view text) {
  OutputFile out = OutputFile::StandardOutput();
  out.Append(text);
  out.Close();
}

// What is wrong with writing `to` where the output goes: a binary list on a terminal.
std::string Unwritable(const Conversion& conversion) {
  if (conversion.to->binary && !conversion.output && StandardOutputIsTerminal()) {
    return "a " + std::string(conversion.to->name) +
           " is binary and is not written to a terminal; give -o FILE or a pipe";
  }
  return "";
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
          .append(*conversion.output)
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
  ErrorStream err(!options.quiet && (options.output || !StandardOutputIsTerminal()), behind);
  if (!parsed.error.empty()) {
    err.PrintQuietly("vorn: " + parsed.error + ". Try 'vorn --help'.");
    return kWrongCommandLine;
  }
  std::optional<Messages> messages;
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
    if (options.check) {
      std::string wrong;
      if (options.output) wrong = "--check writes its verdicts to standard output, not to -o";
      if (options.to != nullptr && options.to->name != "jsonl") {
        wrong = "--check writes its verdicts as text, or with -t jsonl as JSON Lines";
      }
      if (!wrong.empty()) {
        err.PrintQuietly("vorn: " + wrong + ". Try 'vorn --help'.");
        return kWrongCommandLine;
      }
      return RunCheck(options, err, behind);
    }
    Conversion conversion;
    if (const std::string wrong = Plan(options, conversion); !wrong.empty()) {
      err.PrintQuietly("vorn: " + wrong + ". Try 'vorn --help'.");
      return kWrongCommandLine;
    }
    messages.emplace(err, options, TotalLength(conversion));
    OpenedInput first = OpenInput(conversion.inputs.front());
    if (conversion.to == nullptr) {
      // A report of a list to read, a list of text to keep.
      conversion.to = first.format.format == &ListFormat() ? &ReportFormat() : &ListFormat();
      if (const std::string wrong = Unwritable(conversion); !wrong.empty()) {
        err.PrintQuietly("vorn: " + wrong + ". Try 'vorn --help'.");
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
