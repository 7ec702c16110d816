#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/copy_entries.h"
#include "convert/input_reading.h"
#include "convert/streaming_stage.h"
#include "curate/curating_sink.h"
#include "formats/format.h"
#include "listfile/import_stamp.h"
#include "listfile/warnings.h"
#include "platform/input_file.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "text/code_page.h"

namespace vorn {

// One conversion of the new command line: every input read in order as one stream of
// entries, through the stages the command line asks for, written in one format to standard
// output or to a file that takes its place only when all is done.
struct Conversion {
  using Input = JobInput;
  std::vector<Input> inputs;
  std::optional<std::string> output;  // nothing: standard output
  const FormatDescription* to = nullptr;
  std::optional<TextEncoding> encoding;  // -e; nothing: see Reading, and UTF-8 written
  bool formula_guard = true;             // see Writing
  bool lf_line_ends = false;             // see Writing
  bool without_areas = false;            // see Writing
  // What entries without dates and without "added by" get: none given, the clock's moment.
  GivenMoment stamp;
  std::string added_by{kAddedByStamp};
  // The stages between the inputs and the format, in this order: those that see each entry
  // as it comes, then the one that gathers them all (doubles dropped, a sort) and hands the
  // format the entries it keeps at the end.
  std::vector<std::unique_ptr<StreamingStage>> streaming;
  Curation curation;
  // An input that cannot be read is told and passed over, and the rest converted
  // (--keep-going; see RunConversion).
  bool keep_going = false;
};

// What a conversion shows while it runs, and tells of what it did. `Reading` hears of every
// input as it starts.
class ConversionProgress : public JobProgress {
 public:
  virtual void Reading(const InputFile& input) = 0;
  // A line for the user of what the output's format did that is no loss (how many texts
  // CSV guarded).
  virtual void Tell(const std::string& line) = 0;
  // A line of what a stage did: a double dropped, how many were.
  virtual void TellOfStage(const std::string& line) = 0;
  // With keep_going: the input of `failure` is passed over, after the first `entries` of
  // it were read (and went on as any entry does).
  virtual void PassedOver(const NumberedError& failure, std::uint64_t entries) = 0;
};

// The first input that opens, and its format decided, so that it may decide the output's;
// one that is `output` is refused (55). With keep_going, each before it that fails to open
// is told (ConversionProgress::PassedOver) and taken off the conversion's inputs, `failed`
// set to the first one's number; nothing when none opens.
std::optional<OpenedInput> OpenFirstInput(Conversion& conversion,
                                          const std::optional<FileIdentity>& output,
                                          ConversionProgress& progress, int& failed);

// Runs it: inputs opened one after the other, each read into the stages and the format's
// sink, one for them all; the first input is `first`, opened already by OpenFirstInput
// (nothing: no input opened, and none is left).
//
// With keep_going, an input that fails is passed over and the next read: one that does not
// open, is not of its format, or fails as it is read (a read error, an end inside an entry,
// a change while read, a warning that --strict makes an error), the entries read of it
// before the failure staying in the output. A failure of the output (a write, a close, the
// curator's files), and an input that is where the output goes (55), end the run as ever.
// Gives 0, or `failed` when that is not 0, or else the number of the first input passed
// over: the output is whole, but not of every input.
int RunConversion(Conversion& conversion, std::optional<OpenedInput> first,
                  ConversionProgress& progress, Warnings& warnings, WritesBehind& behind,
                  int failed = 0);

}  // namespace vorn
