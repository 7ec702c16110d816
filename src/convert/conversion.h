#pragma once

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
};

// Runs it: inputs opened one after the other, each read into the stages and the format's
// sink, one for them all; the first input is `first`, opened already (its format may decide
// the output's).
void RunConversion(Conversion& conversion, OpenedInput first, ConversionProgress& progress,
                   Warnings& warnings, WritesBehind& behind);

}  // namespace vorn
