#include "app/modern_program.h"

#include <map>
#include <new>
#include <utility>

#include "app/error_trap.h"
#include "app/modern_command_line.h"
#include "convert/conversion.h"
#include "platform/error_stream.h"
#include "platform/input_file.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

constexpr int kWrongCommandLine = 2;
// Warnings of one kind about one file that are shown one by one; the rest are counted.
constexpr int kWarningsShown = 3;

// What --strict makes of each warning.
ErrorNumber StrictNumber(Loss loss) {
  switch (loss) {
    case Loss::kBytesAfterLastEntry:
      return error::kBadRecordLength;
    case Loss::kTextCut:
      return error::kFieldOverflow;
    case Loss::kNoByteForCharacter:
    case Loss::kNotUtf8:
    case Loss::kRawTextCannotCarry:
    case Loss::kIgnoredColumn:
    case Loss::kTextUnlikeArea:
    case Loss::kTextOnly:
      return error::kBadFileMode;
  }
  return error::kBadFileMode;
}

std::string_view Plural(Loss loss) {
  switch (loss) {
    case Loss::kBytesAfterLastEntry:
      return "lists with bytes after their last entry";
    case Loss::kTextCut:
      return "texts cut to fit their fields";
    case Loss::kNoByteForCharacter:
      return "texts with characters that have no byte in code page 437";
    case Loss::kNotUtf8:
      return "texts with bytes that are not UTF-8";
    case Loss::kRawTextCannotCarry:
      return "fields that raw text in code page 437 does not give back";
    case Loss::kIgnoredColumn:
      return "columns passed over";
    case Loss::kTextUnlikeArea:
      return "texts unlike their areas";
    case Loss::kTextOnly:
      return "fields with a length byte or filler that CSV does not carry";
  }
  return "";
}

// What the conversion does about it, when it goes on.
std::string_view Consequence(Loss loss) {
  switch (loss) {
    case Loss::kBytesAfterLastEntry:
    case Loss::kIgnoredColumn:
      return ", passed over";
    case Loss::kTextCut:
      return ", cut to fit";
    case Loss::kNoByteForCharacter:
    case Loss::kNotUtf8:
      return ", stored as ?";
    case Loss::kRawTextCannotCarry:
      return ", written as it is";
    case Loss::kTextUnlikeArea:
      return ", the area kept";
    case Loss::kTextOnly:
      return ", the text written";
  }
  return "";
}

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
      RaiseError(NumberedError(StrictNumber(loss), 0, std::string(subject),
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
    err_.Print("vorn: " + std::string(subject) +
               ": warning: " + WhereAndWhat(entry, field, detail) + std::string(Consequence(loss)));
  }

  // How many warnings were not shown one by one; `quietly` when the run is ending with a
  // failure that is yet to be told.
  void Summarize(bool quietly) {
    for (const auto& [key, count] : counts_) {
      if (count <= kWarningsShown) continue;
      const std::string line = "vorn: " + key.second +
                               ": warning: " + std::to_string(count - kWarningsShown) + " more " +
                               std::string(Plural(key.first));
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

// The conversion the options ask for; a wrong combination is a line for the user.
std::string Plan(const ModernOptions& options, Conversion& conversion) {
  std::vector<std::string> files = options.files;
  if (files.empty()) files.emplace_back("-");
  for (const std::string& name : files) {
    Format format = Format::kList;
    if (options.from) {
      format = *options.from;
    } else if (name != "-") {
      format = InputFormatOfName(name).value_or(Format::kList);
    }
    conversion.inputs.push_back({name, format});
  }
  if (options.output && *options.output != "-") conversion.output = options.output;
  if (options.to) {
    conversion.to = *options.to;
  } else if (const auto named =
                 conversion.output ? OutputFormatOfName(*conversion.output) : std::nullopt) {
    conversion.to = *named;
  } else {
    conversion.to =
        conversion.inputs.front().format == Format::kList ? Format::kReport : Format::kList;
  }
  conversion.encoding = options.encoding;
  if (conversion.to == Format::kList && !conversion.output && StandardOutputIsTerminal()) {
    return "a list is binary and is not written to a terminal; give -o FILE or a pipe";
  }
  return "";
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

int RunModernProgram(std::span<const std::string> arguments) noexcept {
  const ParsedCommandLine parsed = ParseModernCommandLine(arguments);
  const ModernOptions& options = parsed.options;
  // Progress only when its line cannot land among the data on the same terminal.
  ErrorStream err(!options.quiet && (options.output || !StandardOutputIsTerminal()));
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
    Conversion conversion;
    if (const std::string wrong = Plan(options, conversion); !wrong.empty()) {
      err.PrintQuietly("vorn: " + wrong + ". Try 'vorn --help'.");
      return kWrongCommandLine;
    }
    messages.emplace(err, options, TotalLength(conversion));
    RunConversion(conversion, *messages, *messages);
    messages->Summarize(false);
    return kNormalEnd;
  } catch (const NumberedError& failure) {
    if (messages) messages->Summarize(true);
    err.PrintQuietly(ErrorLine(failure));
    return failure.number();
  } catch (const std::bad_alloc&) {
    err.PrintQuietly("vorn: " + ErrorText(error::kOutOfMemory));
    return error::kOutOfMemory;
  }
}

}  // namespace vorn
