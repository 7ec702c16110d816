#include "app/check_report.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/error_trap.h"
#include "app/import_options.h"
#include "convert/check.h"
#include "formats/registry.h"
#include "listfile/import_stamp.h"
#include "platform/job_output.h"
#include "platform/numbered_error.h"
#include "platform/system_calls.h"
#include "text/json_string.h"
#include "text/message_text.h"

namespace vorn {

namespace {

constexpr std::size_t kFindingsShown = 3;  // of each kind, in an input's verdict

// What a check found of each kind of loss, and the first few of each.
class Findings final : public Warnings {
 public:
  struct Finding {
    std::uint64_t entry;
    std::string field;
    std::string what;
  };
  struct Kind {
    std::uint64_t count = 0;
    std::vector<Finding> first;
  };

  void Warn(Loss loss, std::string_view, std::uint64_t entry, std::string_view field,
            std::string_view detail) override {
    Kind& kind = kinds_[static_cast<std::size_t>(loss)];
    if (kind.count == 0) met_.push_back(loss);
    if (++kind.count > kFindingsShown) return;
    kind.first.push_back({entry, std::string(field), std::string(detail)});
  }

  const Kind& of(Loss loss) const { return kinds_[static_cast<std::size_t>(loss)]; }
  // The kinds found, in the order the input first showed each.
  const std::vector<Loss>& met() const { return met_; }

 private:
  std::array<Kind, kLossKindCount> kinds_{};
  std::vector<Loss> met_;
};

// The worst of what the checks found: a failure worse than any warning, the first met of
// the worst.
class Worst {
 public:
  void Failed(ErrorNumber number) {
    if (!failed_) status_ = number;
    failed_ = true;
  }
  void Found(ErrorNumber number) {
    if (status_ == 0) status_ = number;
  }
  int status() const { return status_; }

 private:
  bool failed_ = false;
  int status_ = 0;
};

std::string_view DecidedByName(DecidedBy by) {
  switch (by) {
    case DecidedBy::kOption:
      return "option";
    case DecidedBy::kExtension:
      return "extension";
    case DecidedBy::kContent:
      return "content";
  }
  return "";
}

std::string_view DecidedByWords(DecidedBy by) {
  switch (by) {
    case DecidedBy::kOption:
      return "by -f";
    case DecidedBy::kExtension:
      return "by its extension";
    case DecidedBy::kContent:
      return "by its content";
  }
  return "";
}

// How raw text's encoding was taken: by -e, by its content, or not at all (ASCII alone,
// which both read alike); nothing for the other formats, and for an empty input.
struct EncodingTaken {
  std::string_view name;  // "utf-8", "cp437", "ascii"; empty: nothing to tell
  std::string_view words;
  std::string_view by;  // "option", "content"; empty for ASCII
};

EncodingTaken EncodingOf(const CheckedInput& found, std::optional<TextEncoding> ordered) {
  if (found.format.format == nullptr || found.format.format != FormatNamed("raw") ||
      found.format.empty) {
    return {};
  }
  const auto named = [](TextEncoding encoding, std::string_view by) {
    return encoding == TextEncoding::kUtf8 ? EncodingTaken{"utf-8", "UTF-8", by}
                                           : EncodingTaken{"cp437", "code page 437", by};
  };
  if (ordered) return named(*ordered, "option");
  if (found.encoding) return named(*found.encoding, "content");
  return {"ascii", "ASCII only", ""};
}

std::string FailureWords(const NumberedError& failure) {
  std::string words = ErrorText(failure.number());
  if (!failure.detail().empty()) words += " (" + MessageOnOneLine(failure.detail()) + ")";
  if (failure.system_error() != 0) {
    words += " (" + std::string(sys::ErrorDescription(failure.system_error())) + ")";
  }
  return words;
}

// An input's verdict as text: a line, then its first findings indented.
std::string TextVerdict(std::string_view name, const CheckedInput& found, const Findings& findings,
                        const std::optional<NumberedError>& failure, const EncodingTaken& taken) {
  std::string line = OneLine(name) + ": ";
  if (found.is_output) return line + "the output of this check, not judged\n";
  if (found.format.format == nullptr) {
    return line + "not read, " + FailureWords(*failure) + "\n";
  }
  line += std::string(found.format.format->name) + " (" +
          std::string(DecidedByWords(found.format.decided_by)) + "), ";
  // What an order or ASCII alone would tell is no news.
  if (taken.by == "content") line.append(taken.words).append(" by its content, ");
  line += std::to_string(found.entries) + (found.entries == 1 ? " entry" : " entries");
  std::string found_words;
  for (const Loss loss : findings.met()) {
    found_words += (found_words.empty() ? "" : "; ") + std::string(KindOf(loss).plural) + ": " +
                   std::to_string(findings.of(loss).count);
  }
  if (failure) {
    line += ", then " + FailureWords(*failure);
    if (!found_words.empty()) line += "; before it " + found_words;
  } else {
    line += found_words.empty() ? ", sound" : ", " + found_words;
  }
  line += '\n';
  for (const Loss loss : findings.met()) {
    for (const Findings::Finding& finding : findings.of(loss).first) {
      line += "  ";
      if (finding.entry > 0) line += "entry " + std::to_string(finding.entry) + ", ";
      if (!finding.field.empty()) line += finding.field + ": ";
      line += MessageOnOneLine(finding.what) + "\n";
    }
  }
  return line;
}

// The same as one JSON object.
std::string JsonVerdict(std::string_view name, const CheckedInput& found, const Findings& findings,
                        const std::optional<NumberedError>& failure, int status,
                        const EncodingTaken& taken) {
  std::string json = "{\"input\":" + JsonString(name) + ",\"format\":";
  if (found.format.format == nullptr) {
    json += "null,\"decided_by\":null";
  } else {
    json += JsonString(found.format.format->name) +
            ",\"decided_by\":" + JsonString(DecidedByName(found.format.decided_by));
  }
  json += ",\"encoding\":" + (taken.name.empty() ? "null" : JsonString(taken.name)) +
          ",\"encoding_decided_by\":" + (taken.by.empty() ? "null" : JsonString(taken.by));
  json += ",\"entries\":" + std::to_string(found.entries) + ",\"sound\":" +
          (found.is_output ? "null"
           : status == 0   ? "true"
                           : "false") +
          ",\"status\":" + std::to_string(status) + ",\"findings\":[";
  bool first_kind = true;
  for (const Loss met : findings.met()) {
    const Findings::Kind& kind = findings.of(met);
    const LossKind& loss = KindOf(met);
    json += std::string(first_kind ? "" : ",") + "{\"kind\":" + JsonString(loss.plural) +
            ",\"status\":" + std::to_string(loss.strict_number) +
            ",\"count\":" + std::to_string(kind.count) + ",\"first\":[";
    first_kind = false;
    for (std::size_t i = 0; i < kind.first.size(); ++i) {
      const Findings::Finding& finding = kind.first[i];
      json += std::string(i > 0 ? "," : "") + "{\"entry\":" + std::to_string(finding.entry) +
              ",\"field\":" + (finding.field.empty() ? "null" : JsonString(finding.field)) +
              ",\"what\":" + JsonString(finding.what) + "}";
    }
    json += "]}";
  }
  json += "],\"failure\":";
  if (failure) {
    json +=
        "{\"status\":" + std::to_string(failure->number()) +
        ",\"message\":" + JsonString(ErrorText(failure->number())) +
        ",\"what\":" + JsonString(failure->detail()) + ",\"reason\":" +
        (failure->system_error() != 0 ? JsonString(sys::ErrorDescription(failure->system_error()))
                                      : std::string("null")) +
        "}";
  } else {
    json += "null";
  }
  if (found.is_output) json += ",\"output\":true";
  return json + "}\n";
}

}  // namespace

int RunCheck(JobContext& job) {
  const ModernOptions& options = job.options;
  if (options.to != nullptr && options.to->name != "jsonl") {
    return job.Wrong("--check writes its verdicts as text, or with -t jsonl as JSON Lines");
  }
  // One moment for the whole run, as a conversion's: a date that is none is found alike.
  std::string wrong;
  const ImportOptions import = ImportOptionsOf(options, wrong);
  if (!wrong.empty()) return job.Wrong(wrong);
  OutputFile out = OutputFile::StandardOutput(&job.behind);
  // Where the verdicts go, which no input is read as.
  const std::optional<FileIdentity> output = StandardOutputReadBack();
  const bool json = options.to != nullptr;
  std::vector<std::string> files = options.files;
  if (files.empty()) files.emplace_back("-");
  ImportStamp stamp(import.stamp, import.added_by);
  NoProgress unseen;
  Worst worst;
  for (const std::string& name : files) {
    Findings findings;
    const ReadingRules rules{stamp, options.encoding, findings, options.formula_guard};
    CheckedInput found;
    std::optional<NumberedError> failure;
    // Each input is a job of its own: its failure is its verdict, and the next goes on.
    try {
      CheckInput({name, options.from}, rules, output, unseen, found);
    } catch (const NumberedError& caught) {
      failure = caught;
    } catch (const std::bad_alloc&) {
      failure = NumberedError(error::kOutOfMemory);
    }
    Worst mine;
    for (const Loss loss : findings.met()) mine.Found(KindOf(loss).strict_number);
    if (failure) mine.Failed(failure->number());
    if (failure) {
      worst.Failed(failure->number());
    } else if (mine.status() != 0) {
      worst.Found(mine.status());
    }
    const EncodingTaken taken = EncodingOf(found, options.encoding);
    out.Append(json ? JsonVerdict(name, found, findings, failure, mine.status(), taken)
                    : TextVerdict(name, found, findings, failure, taken));
    out.Flush();
  }
  out.Close();
  return worst.status();
}

}  // namespace vorn
