#include "app/check_report_verdicts.h"

#include "app/error_trap.h"
#include "formats/registry.h"
#include "platform/system_calls.h"
#include "text/json_string.h"
#include "text/message_text.h"

namespace vorn {

namespace {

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

// What a failure's number stands for, as a word for scripts.
struct FailureKind {
  ErrorNumber number;
  std::string_view code;
};
constexpr FailureKind kFailureKinds[] = {
    {error::kMathOverflow, "date-out-of-range"}, {error::kOutOfMemory, "out-of-memory"},
    {error::kFileNotFound, "not-found"},         {error::kBadFileMode, "malformed"},
    {error::kDeviceIoError, "read-failed"},      {error::kInputPastEnd, "cut-short"},
    {error::kBadFileName, "bad-name"},           {error::kTooManyFiles, "too-many-files"},
    {error::kPermissionDenied, "busy"},          {error::kPathFileAccess, "no-access"},
    {error::kPathNotFound, "path-not-found"},
};

std::string FailureWords(const NumberedError& failure) {
  std::string words = ErrorText(failure.number());
  if (!failure.detail().empty()) words += " (" + MessageOnOneLine(failure.detail()) + ")";
  if (failure.system_error() != 0) {
    words += " (" + std::string(sys::ErrorDescription(failure.system_error())) + ")";
  }
  return words;
}

// What a name met that is not read is, for a reader: "a FIFO, not opened".
std::string NotOpenedWords(const CheckMet& met) {
  switch (met.kind) {
    case EntryKind::kLink:
      return "a symbolic link to " + OneLine(met.link_target) + ", not followed";
    case EntryKind::kFifo:
      return "a FIFO, not opened";
    case EntryKind::kDevice:
      return "a device, not opened";
    case EntryKind::kSocket:
      return "a socket, not opened";
    default:
      return "a file of another kind, not opened";
  }
}

// The same as the word of `looks_like`.
std::string_view NotOpenedWord(EntryKind kind) {
  switch (kind) {
    case EntryKind::kLink:
      return "symlink";
    case EntryKind::kFifo:
      return "fifo";
    case EntryKind::kDevice:
      return "device";
    case EntryKind::kSocket:
      return "socket";
    default:
      return "other";
  }
}

// What a name that was not judged is, after its name and a colon; empty for one judged.
std::string NotJudgedWords(const CheckMet& met) {
  const bool again = met.same_as == met.name;
  switch (met.subject) {
    case CheckSubject::kOutput:
      return "the output of this check, not judged";
    case CheckSubject::kSameFile:
      return again ? "met before, judged once"
                   : "the same file as " + OneLine(met.same_as) + ", judged once";
    case CheckSubject::kSameFolder:
      return again ? "met before, walked once"
                   : "the same folder as " + OneLine(met.same_as) + ", walked once";
    case CheckSubject::kNotOpened:
      return NotOpenedWords(met);
    case CheckSubject::kEmptyFolder:
      return "a folder with no file beneath it";
    case CheckSubject::kFile:
    case CheckSubject::kNotRead:
      break;
  }
  return "";
}

bool Judged(const CheckMet& met) {
  return met.subject == CheckSubject::kFile || met.subject == CheckSubject::kNotRead;
}

std::string_view LooksLike(const Verdict& verdict) {
  const CheckMet& met = verdict.met;
  switch (met.subject) {
    case CheckSubject::kFile:
      return verdict.found.looks_like;
    case CheckSubject::kNotOpened:
      return NotOpenedWord(met.kind);
    case CheckSubject::kNotRead:
    case CheckSubject::kEmptyFolder:
      return met.kind == EntryKind::kFolder ? "folder" : "";
    case CheckSubject::kSameFolder:
      return "folder";
    default:
      return "";
  }
}

std::string JsonOrNull(std::string_view text) { return text.empty() ? "null" : JsonString(text); }

}  // namespace

std::string FailureCode(ErrorNumber number) {
  for (const FailureKind& kind : kFailureKinds) {
    if (kind.number == number) return std::string(kind.code);
  }
  return "error-" + std::to_string(number);
}

std::string TextVerdict(const Verdict& verdict) {
  const CheckedInput& found = verdict.found;
  const CheckFindings& findings = verdict.findings;
  const std::optional<NumberedError>& failure = verdict.failure;
  std::string line = OneLine(verdict.met.name) + ": ";
  if (!Judged(verdict.met)) return line + NotJudgedWords(verdict.met) + "\n";
  if (found.format.format == nullptr) return line + "not read, " + FailureWords(*failure) + "\n";
  line += std::string(found.format.format->name) + " (" +
          std::string(DecidedByWords(found.format.decided_by)) + "), ";
  // What an order or ASCII alone would tell is no news.
  const EncodingTaken taken = EncodingOf(found, verdict.ordered_encoding);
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
    for (const CheckFindings::Finding& finding : findings.of(loss).first) {
      line += "  ";
      if (finding.entry > 0) line += "entry " + std::to_string(finding.entry) + ", ";
      if (!finding.field.empty()) line += finding.field + ": ";
      line += MessageOnOneLine(finding.what) + "\n";
    }
  }
  return line;
}

std::string JsonVerdict(const Verdict& verdict) {
  const CheckMet& met = verdict.met;
  const CheckedInput& found = verdict.found;
  const std::optional<NumberedError>& failure = verdict.failure;
  std::string json = "{\"input\":" + JsonString(met.name) + ",\"format\":";
  if (found.format.format == nullptr) {
    json += "null,\"decided_by\":null";
  } else {
    json += JsonString(found.format.format->name) +
            ",\"decided_by\":" + JsonString(DecidedByName(found.format.decided_by));
  }
  json += ",\"looks_like\":" + JsonOrNull(LooksLike(verdict));
  const EncodingTaken taken = EncodingOf(found, verdict.ordered_encoding);
  json += ",\"encoding\":" + JsonOrNull(taken.name) +
          ",\"encoding_decided_by\":" + JsonOrNull(taken.by) +
          ",\"entries\":" + std::to_string(found.entries) + ",\"sound\":" +
          (!Judged(met)          ? "null"
           : verdict.status == 0 ? "true"
                                 : "false") +
          ",\"status\":" + std::to_string(verdict.status) + ",\"findings\":[";
  bool first_kind = true;
  for (const Loss met_loss : verdict.findings.met()) {
    const CheckFindings::Kind& kind = verdict.findings.of(met_loss);
    const LossKind& loss = KindOf(met_loss);
    json += std::string(first_kind ? "" : ",") + "{\"kind\":" + JsonString(loss.plural) +
            ",\"code\":" + JsonString(loss.code) +
            ",\"status\":" + std::to_string(loss.strict_number) +
            ",\"count\":" + std::to_string(kind.count) + ",\"first\":[";
    first_kind = false;
    for (std::size_t i = 0; i < kind.first.size(); ++i) {
      const CheckFindings::Finding& finding = kind.first[i];
      json += std::string(i > 0 ? "," : "") + "{\"entry\":" + std::to_string(finding.entry) +
              ",\"field\":" + JsonOrNull(finding.field) + ",\"what\":" + JsonString(finding.what) +
              "}";
    }
    json += "]}";
  }
  json += "],\"failure\":";
  if (failure) {
    json +=
        "{\"status\":" + std::to_string(failure->number()) +
        ",\"code\":" + JsonString(FailureCode(failure->number())) +
        ",\"message\":" + JsonString(ErrorText(failure->number())) +
        ",\"what\":" + JsonString(failure->detail()) + ",\"reason\":" +
        (failure->system_error() != 0 ? JsonString(sys::ErrorDescription(failure->system_error()))
                                      : std::string("null")) +
        "}";
  } else {
    json += "null";
  }
  json += std::string(",\"output\":") + (met.subject == CheckSubject::kOutput ? "true" : "false");
  json += ",\"same_as\":" + JsonOrNull(met.same_as);
  json += ",\"link_to\":" + (met.kind == EntryKind::kLink && met.subject == CheckSubject::kNotOpened
                                 ? JsonString(met.link_target)
                                 : std::string("null"));
  return json + "}\n";
}

}  // namespace vorn
