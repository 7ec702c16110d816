#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/code_page.h"
#include "convert/conversion_frame.h"
#include "listfile/entry_stream.h"
#include "platform/input_file.h"

namespace vorn {

// The formats of the command line that converts like today's multi-format converters.
enum class Format { kList, kRaw, kCsv, kJsonl, kReport };

std::optional<Format> FormatNamed(std::string_view name) noexcept;
std::string_view NameOf(Format format) noexcept;
// Whether the format can be read (the report is for reading by people only).
constexpr bool Readable(Format format) { return format != Format::kReport; }

// The format an input's name says it holds, by its extension without regard to case:
// .bbs a list, .txt raw text, .csv CSV, .jsonl or .ndjson JSON Lines; nothing otherwise.
std::optional<Format> InputFormatOfName(std::string_view name) noexcept;
// The format an output's name says unambiguously: .csv, .jsonl, .ndjson, .bbs (a .txt
// could be raw text or the report).
std::optional<Format> OutputFormatOfName(std::string_view name) noexcept;

// One conversion: every input read in order as one stream of entries, written in one
// format to standard output or to a file that takes its place only when all is done.
struct Conversion {
  struct Input {
    std::string name;  // "-": standard input; names are used as given
    Format format;
  };
  std::vector<Input> inputs;
  std::optional<std::string> output;  // nothing: standard output
  Format to = Format::kReport;
  TextEncoding encoding = TextEncoding::kUtf8;
};

// Runs it: inputs opened one after the other, each a source, one sink for them all.
// `progress` hears of every input as it starts, through Reading().
class ConversionProgress : public JobProgress {
 public:
  virtual void Reading(const InputFile& input) = 0;
};
void RunConversion(const Conversion& conversion, ConversionProgress& progress, Warnings& warnings);

}  // namespace vorn
