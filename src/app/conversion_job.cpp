#include "app/conversion_job.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/import_options.h"
#include "app/verb_table.h"
#include "convert/conversion.h"
#include "convert/input_reading.h"
#include "formats/registry.h"
#include "platform/input_file.h"
#include "platform/job_output.h"
#include "platform/output_name.h"
#include "text/message_text.h"

namespace vorn {

namespace {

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

// Whether the last piece of a name has an extension: a dot after its first character.
bool HasExtension(std::string_view name) {
  const std::string_view last = name.substr(name.rfind('/') + 1);
  return last.find('.', 1) != std::string_view::npos;
}

// What is wrong with an option that goes with some formats of output alone (--lf, --no-areas,
// --source), given for a conversion that writes another (or, with no -t and no name of -o
// that says one, a report or a list): "--lf goes with -t csv or tsv, not jsonl".
std::string NotForTheOutput(std::span<const OptionRow* const> given, const FormatDescription* to) {
  for (const OptionRow* option : given) {
    const std::span<const std::string_view> writes = option->writes;
    if (writes.empty()) continue;
    if (to != nullptr && std::find(writes.begin(), writes.end(), to->name) != writes.end()) {
      continue;
    }
    std::string wrong = option->Named() + " goes with -t ";
    for (std::size_t i = 0; i < writes.size(); ++i) {
      if (i != 0) wrong += i + 1 == writes.size() ? " or " : ", ";
      wrong += writes[i];
    }
    if (to != nullptr) return wrong.append(", not ").append(to->name);
    return wrong.append(", and neither -t nor the name of -o says one");
  }
  return "";
}

// The conversion the options ask for, its stages added; a wrong combination is a line for
// the user. The output's format may still be open, to be the default of the first input's.
std::string Plan(const JobContext& job, Conversion& conversion) {
  const ModernOptions& options = job.options;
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
          .append(OneLine(*conversion.output))
          .append("' says ")
          .append(named->noun)
          .append("; give the output a name of its format");
    }
    if (conversion.to == nullptr) conversion.to = named;
  }
  if (std::string wrong = NotForTheOutput(job.given, conversion.to); !wrong.empty()) return wrong;
  conversion.lf_line_ends = options.lf_line_ends;
  conversion.without_areas = options.without_areas;
  conversion.encoding = options.encoding;
  conversion.formula_guard = options.formula_guard;
  conversion.keep_going = options.keep_going;
  std::string wrong;
  const ImportOptions import = ImportOptionsOf(options, wrong);
  if (!wrong.empty()) return wrong;
  conversion.stamp = import.stamp;
  conversion.added_by = import.added_by;
  for (const VerbRow* stage : job.stages) {
    if (std::string wrong_stage = stage->add(options, conversion); !wrong_stage.empty()) {
      return wrong_stage;
    }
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

bool OutputIsTerminal(const std::optional<std::string>& output) {
  return output && *output != "-" ? NamesTerminal(*output) : StandardOutputIsTerminal();
}

int RunConversionJob(JobContext& job) {
  Conversion conversion;
  if (const std::string wrong = Plan(job, conversion); !wrong.empty()) return job.Wrong(wrong);
  std::vector<std::string> names;
  for (const Conversion::Input& input : conversion.inputs) names.push_back(input.name);
  RefuseStandardErrorAmong(names);
  ModernMessages& messages = job.messages.emplace(job.err, job.options, TotalLength(conversion));
  // Standard output, when it is the output, is never one of the inputs.
  int failed = 0;
  std::optional<OpenedInput> first = OpenFirstInput(
      conversion, conversion.output ? std::nullopt : StandardOutputReadBack(), messages, failed);
  if (conversion.to == nullptr) {
    // With --keep-going, inputs of which none opened decide no format: nothing is written.
    if (!first) return failed;
    // A report of a list to read, a list of text to keep.
    conversion.to = first->format.format == &ListFormat() ? &ReportFormat() : &ListFormat();
    if (const std::string wrong = Unwritable(conversion); !wrong.empty()) return job.Wrong(wrong);
  }
  const int status =
      RunConversion(conversion, std::move(first), messages, messages, job.behind, failed);
  messages.Summarize(false);
  return status;
}

}  // namespace vorn
