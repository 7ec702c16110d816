#include "app/check_report.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/check_report_verdicts.h"
#include "app/import_options.h"
#include "convert/check.h"
#include "convert/check_inputs.h"
#include "formats/registry.h"
#include "listfile/import_stamp.h"
#include "platform/job_output.h"
#include "platform/numbered_error.h"
#include "text/message_text.h"

namespace vorn {

namespace {

// The worst of what the checks found: a failure worse than any warning, the first met of
// the worst.
class Worst {
 public:
  // The first failure replaces a warning's number, and later failures change nothing: Found(5),
  // Failed(8), Failed(9) leaves 8.
  void Failed(ErrorNumber number) {
    if (!failed_) status_ = number;
    failed_ = true;
  }
  // Takes effect only while the status is still 0, so neither an earlier warning nor a failure is
  // overwritten.
  void Found(ErrorNumber number) {
    if (status_ == 0) status_ = number;
  }
  int status() const { return status_; }

 private:
  bool failed_ = false;
  int status_ = 0;
};

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  return quoted.append(OneLine(text)).append(1, '\'');
}

// What is wrong with the form the verdicts are asked in: text, or JSON Lines by -t jsonl or
// by a name of -o that says so; "" when nothing is, `json` then set.
std::string VerdictsForm(const ModernOptions& options, bool& json) {
  if (options.to != nullptr && options.to->name != "jsonl") {
    return "--check writes its verdicts as text, or with -t jsonl as JSON Lines";
  }
  json = options.to != nullptr;
  if (!options.output || *options.output == "-") return "";
  const FormatDescription* named = OutputFormatOfName(*options.output);
  if (named == nullptr) return "";
  // Text under the name of a list, CSV or JSON is a file that every other tool will take for
  // what it is not.
  if (named->binary || (options.to == nullptr && named->name != "jsonl" && named->name != "raw")) {
    return std::string("--check writes its verdicts as text or JSON Lines, but the name ")
        .append(Quoted(*options.output))
        .append(" says ")
        .append(named->noun)
        .append("; give the verdicts a name such as verdicts.txt or verdicts.jsonl");
  }
  if (named->name == "jsonl") json = true;
  return "";
}

JobOutput OpenVerdictsOutput(const ModernOptions& options, WritesBehind& behind) {
  if (!options.output || *options.output == "-") return JobOutput::StandardOutput(behind);
  return JobOutput::Replacing(*options.output, *options.output, behind);
}

}  // namespace

int RunCheck(JobContext& job) {
  const ModernOptions& options = job.options;
  bool json = false;
  if (const std::string wrong = VerdictsForm(options, json); !wrong.empty()) {
    return job.Wrong(wrong);
  }
  // One moment for the whole run, as a conversion's: a date that is none is found alike.
  std::string wrong;
  const ImportOptions import = ImportOptionsOf(options, wrong);
  if (!wrong.empty()) return job.Wrong(wrong);
  JobOutput out = OpenVerdictsOutput(options, job.behind);
  std::vector<std::string> files = options.files;
  if (files.empty()) files.emplace_back("-");
  // Where the verdicts go is no input: refused before anything is written, or told as such;
  // nor is where standard error goes, when it is not where the verdicts go.
  std::vector<OutputDestination> destinations = out.destinations();
  if (const std::optional<FileIdentity> error_file = StandardErrorFile();
      error_file && std::none_of(destinations.begin(), destinations.end(),
                                 [&](const OutputDestination& destination) {
                                   return destination.identity == *error_file;
                                 })) {
    destinations.push_back({.identity = *error_file, .standard_error = true});
  }
  CheckInputs inputs(std::move(files), std::move(destinations));
  ImportStamp stamp(import.stamp, import.added_by);
  NoProgress unseen;
  Worst worst;
  CheckMet met;
  while (inputs.Next(met)) {
    CheckFindings findings;
    const ReadingRules rules{stamp, options.encoding, findings, options.formula_guard};
    CheckedInput found;
    std::optional<NumberedError> failure;
    // Each input is a job of its own: its failure is its verdict, and the next goes on.
    if (met.subject == CheckSubject::kFile) {
      std::optional<InputFile> file;
      try {
        file.emplace(inputs.Open());
      } catch (const NumberedError& caught) {
        failure = caught;
      }
      // Outside the input's own job: an input that is where the verdicts go and held
      // something ends the run.
      if (file && inputs.IsTheOutput(*file)) {
        met.subject = CheckSubject::kOutput;
        file.reset();
      }
      try {
        if (file) CheckFile(std::move(*file), options.from, rules, unseen, found);
      } catch (const NumberedError& caught) {
        failure = caught;
      } catch (const std::bad_alloc&) {
        failure = NumberedError(error::kOutOfMemory);
      }
    } else if (met.subject == CheckSubject::kNotRead) {
      failure =
          NumberedError(ErrorForErrno(met.error, FileAction::kOpenInput), met.error, met.name,
                        met.kind == EntryKind::kFolder ? "a folder, its files not judged" : "");
    }
    Worst mine;
    for (const Loss loss : findings.met()) mine.Found(KindOf(loss).strict_number);
    if (failure) mine.Failed(failure->number());
    if (failure) {
      worst.Failed(failure->number());
    } else if (mine.status() != 0) {
      worst.Found(mine.status());
    }
    const Verdict verdict{met, found, findings, failure, options.encoding, mine.status()};
    out.file().Append(json ? JsonVerdict(verdict) : TextVerdict(verdict));
    out.file().Flush();
  }
  // -o: put in place only now, the whole check done.
  out.Close();
  return worst.status();
}

}  // namespace vorn
