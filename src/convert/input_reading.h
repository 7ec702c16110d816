#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert/copy_entries.h"
#include "formats/format.h"
#include "formats/recognition.h"
#include "listfile/import_stamp.h"
#include "listfile/warnings.h"
#include "platform/input_file.h"
#include "platform/numbered_error.h"
#include "text/code_page.h"

namespace vorn {

// The one way every job of the new command line reads an input: a conversion, --check and
// --diff alike. An input is opened (refused when it is where the output goes), its format
// decided, and then read whole into a sink through its format's source, an empty input told,
// and closed.

// An input as the command line names it.
struct JobInput {
  std::string name;                            // "-": standard input; names as given
  const FormatDescription* ordered = nullptr;  // -f; nullptr: the input decides
};

// What every input of a job is read with (see Reading): the run's one stamp, the encoding
// -e orders, where losses are told, and whether CSV reads off the formula guard.
struct ReadingRules {
  ImportStamp& stamp;
  std::optional<TextEncoding> encoding;
  Warnings& warnings;
  bool formula_guard;
};

// An input opened, and the format it is read in (see DecideFormat).
struct OpenedInput {
  InputFile file;
  InputFormat format;
};

// The file of `input`, opened and not yet read; one named that changes while it is read is
// refused (57) where its reading ends (see InputFile::RefuseChangeWhileRead).
InputFile OpenInputFile(const JobInput& input);
// Whether `input`, opened and not yet read, is `output`: the file the job writes into, when
// an input could read it back (see JobOutput::IsReadBackBy).
bool IsTheOutput(const InputFile& input, const std::optional<FileIdentity>& output) noexcept;
// Refuses (55) an input that is `output`, before any of it is read: reading it would read
// what the job writes, and writing would change what it reads.
void RefuseTheOutput(const InputFile& input, const std::optional<FileIdentity>& output);

// Refuses (55) an input that is standard error's file (see StandardErrorFile): what the job
// tells would be written into what it reads. By the file opened, and, before a job writes
// anything, by the file each of the names it will read (- for standard input) reaches now.
// The refusal is told nowhere, for its own line would land in the input: the status alone
// says it (see RefusesStandardError).
void RefuseStandardError(const InputFile& input);
void RefuseStandardErrorAmong(std::span<const std::string> names);
// Whether `failure` is that refusal, whose line is not written to standard error.
bool RefusesStandardError(const NumberedError& failure) noexcept;
// The detail of that refusal, for a job that tells it from where it finds the file.
inline constexpr std::string_view kWhereStandardErrorGoes = "it is also where standard error goes";

// `input` opened and its format decided; one that is `output` or standard error's file is
// refused (55).
OpenedInput OpenInput(const JobInput& input,
                      const std::optional<FileIdentity>& output = std::nullopt);

// Once an input has been read: tells that it held nothing, when it did not, for an empty
// file is as often a copy that failed as a list of no entries.
void TellIfEmpty(const OpenedInput& input, Warnings& warnings);

// Reads `opened` whole into `sink`: the source its format makes, the sink told which input
// comes (BeginInput, InputIsRereadable), every entry copied with `progress`, an empty input
// told, and the file closed. Raw text read by its content tells the encoding it takes to
// `encoding_found`, when given. (A template, as CopyEntries is, so that a job that knows its
// sink calls it directly.)
template <typename Sink>
void ReadInput(OpenedInput& opened, const ReadingRules& rules, Sink& sink, JobProgress& progress,
               EncodingFound* encoding_found = nullptr) {
  const std::unique_ptr<EntrySource> source =
      MakeSource(opened.format, {opened.file, rules.stamp, rules.encoding, rules.warnings,
                                 rules.formula_guard, encoding_found});
  sink.BeginInput(opened.file.name(), source->StampsEveryEntry(), opened.file.is_standard_input());
  sink.InputIsRereadable(opened.format.format->entries_are_bytes ? &opened.file : nullptr);
  CopyEntries(*source, sink, progress);
  TellIfEmpty(opened, rules.warnings);
  opened.file.Close();
}

}  // namespace vorn
