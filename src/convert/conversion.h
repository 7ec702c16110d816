#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/copy_entries.h"
#include "curate/curating_sink.h"
#include "formats/format.h"
#include "formats/recognition.h"
#include "listfile/import_stamp.h"
#include "listfile/warnings.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "text/code_page.h"

namespace vorn {

// One conversion of the new command line: every input read in order as one stream of
// entries, written in one format to standard output or to a file that takes its place only
// when all is done.
struct Conversion {
  struct Input {
    std::string name;                            // "-": standard input; names as given
    const FormatDescription* ordered = nullptr;  // -f; nullptr: the input decides
  };
  std::vector<Input> inputs;
  std::optional<std::string> output;  // nothing: standard output
  const FormatDescription* to = nullptr;
  std::optional<TextEncoding> encoding;  // -e; nothing: see Reading, and UTF-8 written
  bool formula_guard = true;             // see Writing
  // What entries without dates and without "added by" get: none given, the clock's moment.
  GivenMoment stamp;
  std::string added_by{kAddedByStamp};
  // Doubles dropped, a sort: the entries gathered and handed to the format at the end.
  Curation curation;
};

// An input opened, and the format it is read in (see DecideFormat).
struct OpenedInput {
  InputFile file;
  InputFormat format;
};
// The file of `input`, opened and not yet read; one named that changes while it is read is
// refused (57) where its reading ends (see InputFile::RefuseChangeWhileRead).
InputFile OpenInputFile(const Conversion::Input& input);
// `output` is the file the job writes into, when an input could read it back: an input that
// is that file is refused (55) before any of it is read, as reading it would read what the
// job writes, and writing would change what it reads.
OpenedInput OpenInput(const Conversion::Input& input,
                      const std::optional<FileIdentity>& output = std::nullopt);
// Whether `input`, opened and not yet read, is `output`.
bool IsTheOutput(const InputFile& input, const std::optional<FileIdentity>& output) noexcept;

// Once an input has been read: tells that it held nothing, when it did not, for an empty
// file is as often a copy that failed as a list of no entries.
void TellIfEmpty(const OpenedInput& input, Warnings& warnings);

// Runs it: inputs opened one after the other, each a source, one sink for them all; the
// first input is `first`, opened already (its format may decide the output's).
// `progress` hears of every input as it starts, through Reading().
class ConversionProgress : public JobProgress {
 public:
  virtual void Reading(const InputFile& input) = 0;
  // A line of what the job did, for the user (what a curation dropped).
  virtual void Tell(const std::string& line) = 0;
};
void RunConversion(const Conversion& conversion, OpenedInput first, ConversionProgress& progress,
                   Warnings& warnings, WritesBehind& behind);

}  // namespace vorn
