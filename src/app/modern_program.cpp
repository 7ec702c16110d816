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
#include "convert/conversion.h"
#include "curate/entry_key.h"
#include "formats/registry.h"
#include "listfile/calendar.h"
#include "platform/error_stream.h"
#include "platform/input_file.h"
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
// Warnings of one kind about one file that are shown one by one; the rest are counted.
constexpr int kWarningsShown = 3;

std::string WhereAndWhat(std::uint64_t entry, std::string_view field, std::string_view detail) {
  std::string text;
  if (entry > 0) text += "entry " + std::to_string(entry) + ", ";
  if (!field.empty()) text += std::string(field) + ": ";
  return text + std::string(detail);
}

// "vorn: NAME: message (what) (the system's reason)", on one line whatever the name holds.
std::string ErrorLine(const NumberedError& failure) {
  std::string line = "vorn: ";
  if (!failure.subject().empty()) line += OneLine(failure.subject()) + ": ";
  line += ErrorText(failure.number());
  if (!failure.detail().empty()) line += " (" + OneLine(failure.detail()) + ")";
  if (failure.system_error() != 0) {
    line += " (" + std::string(sys::ErrorDescription(failure.system_error())) + ")";
  }
  return line;
}

// A wrong command line, which may hold any bytes the user typed.
void TellWrongCommandLine(ErrorStream& err, std::string_view wrong) noexcept {
  err.PrintQuietly("vorn: " + OneLine(wrong) + ". Try 'vorn --help'.");
}

// Progress is looked at once in so many entries, so that a fast job seldom reads the clock:
// about as many as came in the last hundredth of a second, at most 1024 from a file. Entries
// that trickle in are each looked at; from a pipe or a terminal, where a burst may be
// followed by a trickle, at most 16 go by unlooked at. A job that shows no progress never
// looks.
constexpr std::uint64_t kMostEntriesBetweenLooksInAFile = 1024;
constexpr std::uint64_t kMostEntriesBetweenLooksInAStream = 16;
constexpr std::int64_t kMillisecondsBetweenLooks = 10;

// What the run tells on standard error: warnings (or, when strict, the first of them as an
// error), and progress while it reads.
class Messages final : public Warnings, public ConversionProgress {
 public:
  Messages(ErrorStream& err, const ModernOptions& options, std::optional<std::uint64_t> total)
      : err_(err),
        quiet_(options.quiet),
        strict_(options.strict),
        total_(total),
        next_look_(err.ShowsProgress() ? 1 : kNever) {}

  void Warn(Loss loss, std::string_view subject, std::uint64_t entry, std::string_view field,
            std::string_view detail) override {
    if (strict_) {
      RaiseError(NumberedError(KindOf(loss).strict_number, 0, std::string(subject),
                               WhereAndWhat(entry, field, detail)));
    }
    if (quiet_) return;
    if (seen_ == nullptr || seen_->first != subject) {
      // A file may bring a warning for every entry, of a kind or two: the counts of the file
      // last told of are kept at hand, so that most warnings cost no look-up.
      auto counts = counts_.find(subject);
      if (counts == counts_.end()) counts = counts_.emplace(std::string(subject), Counts{}).first;
      seen_ = &*counts;
    }
    if (++seen_->second[static_cast<std::size_t>(loss)] > kWarningsShown) return;
    err_.Print("vorn: " + OneLine(subject) + ": warning: " +
               OneLine(WhereAndWhat(entry, field, detail)) + std::string(KindOf(loss).consequence));
  }

  // How many warnings were not shown one by one, kind by kind and file by file; `quietly`
  // when the run is ending with a failure that is yet to be told.
  void Summarize(bool quietly) {
    for (const LossKind& kind : kLossKinds) {
      for (const auto& [subject, counts] : counts_) {
        const std::uint64_t count = counts[static_cast<std::size_t>(kind.loss)];
        if (count <= kWarningsShown) continue;
        const std::string line = "vorn: " + OneLine(subject) +
                                 ": warning: " + std::to_string(count - kWarningsShown) + " more " +
                                 std::string(kind.plural);
        if (quietly) {
          err_.PrintQuietly(line);
        } else {
          err_.Print(line);
        }
      }
    }
    counts_.clear();
    seen_ = nullptr;
  }

  void Started() override {}
  void Reading(const InputFile& input) override {
    if (current_ != nullptr) done_bytes_ += current_->consumed();
    current_ = &input;
    most_between_looks_ =
        input.is_regular() ? kMostEntriesBetweenLooksInAFile : kMostEntriesBetweenLooksInAStream;
    if (next_look_ != kNever) next_look_ = std::min(next_look_, entries_ + most_between_looks_);
  }
  void Step() override {
    if (++entries_ < next_look_) return;
    Look();
  }
  void Confirm() override { err_.ClearProgress(); }
  void Finished(std::string_view) override { err_.ClearProgress(); }
  void Tell(const std::string& line) override {
    if (!quiet_) err_.Print("vorn: " + line);
  }

 private:
  void Look() {
    const std::int64_t now = err_.Elapsed();
    const std::uint64_t came = entries_ - looked_at_;
    // The clock is a coarse one: while it shows no time passing, the gap doubles.
    const std::int64_t spent = now - looked_at_time_;
    const std::uint64_t gap =
        spent <= 0 ? 2 * came
                   : came * kMillisecondsBetweenLooks / static_cast<std::uint64_t>(spent);
    next_look_ = entries_ + std::clamp<std::uint64_t>(gap, 1, most_between_looks_);
    looked_at_ = entries_;
    looked_at_time_ = now;
    if (!err_.ProgressDue()) return;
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

  static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

  ErrorStream& err_;
  bool quiet_;
  bool strict_;
  std::optional<std::uint64_t> total_;
  // The warnings told of each kind, for each file.
  using Counts = std::array<std::uint64_t, kLossKindCount>;
  std::map<std::string, Counts, std::less<>> counts_;
  // The file last told of (a node of `counts_`, which stays put).
  std::pair<const std::string, Counts>* seen_ = nullptr;
  const InputFile* current_ = nullptr;
  std::uint64_t done_bytes_ = 0;
  std::uint64_t entries_ = 0;
  std::uint64_t next_look_;  // the entry at which progress is next looked at
  std::uint64_t most_between_looks_ = kMostEntriesBetweenLooksInAFile;
  std::uint64_t looked_at_ = 0;      // the entry at which it was last
  std::int64_t looked_at_time_ = 0;  // and when, in milliseconds of the run
};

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
    if (conversion.output) wrong.append(", which '").append(*conversion.output).append("' is");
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
    OpenedInput first = OpenInput(conversion.inputs.front());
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
