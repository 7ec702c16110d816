#include "convert/conversion.h"

#include <array>
#include <memory>

#include "convert/csv_format.h"
#include "convert/entry_text.h"
#include "convert/export_labelled.h"
#include "convert/export_raw.h"
#include "convert/jsonl_format.h"
#include "convert/raw_import.h"
#include "listfile/list_file.h"
#include "platform/input_file.h"
#include "platform/job_output.h"
#include "platform/numbered_error.h"

namespace vorn {

namespace {

struct FormatName {
  Format format;
  std::string_view name;
};
constexpr std::array<FormatName, 5> kFormatNames{{
    {Format::kList, "list"},
    {Format::kRaw, "raw"},
    {Format::kCsv, "csv"},
    {Format::kJsonl, "jsonl"},
    {Format::kReport, "report"},
}};

struct Extension {
  std::string_view extension;
  Format format;
  bool names_output;  // unambiguous for an output too
};
constexpr std::array<Extension, 5> kExtensions{{
    {".bbs", Format::kList, true},
    {".txt", Format::kRaw, false},
    {".csv", Format::kCsv, true},
    {".jsonl", Format::kJsonl, true},
    {".ndjson", Format::kJsonl, true},
}};

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  name.remove_prefix(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
    if (c != ending[i]) return false;
  }
  return true;
}

std::optional<Format> FormatOfName(std::string_view name, bool for_output) {
  for (const Extension& extension : kExtensions) {
    if ((!for_output || extension.names_output) &&
        EndsWithIgnoringCase(name, extension.extension)) {
      return extension.format;
    }
  }
  return std::nullopt;
}

std::unique_ptr<EntrySink> SinkFor(Format format, TextEncoding encoding, OutputFile& out,
                                   Warnings& warnings) {
  switch (format) {
    case Format::kList:
      return std::make_unique<ListSink>(out);
    case Format::kRaw:
      return std::make_unique<RawTextWriter>(out, encoding, warnings);
    case Format::kCsv:
      return std::make_unique<CsvSink>(out, warnings);
    case Format::kJsonl:
      return std::make_unique<JsonlSink>(out);
    case Format::kReport:
      return std::make_unique<ReadableReportSink>(out, encoding);
  }
  return nullptr;
}

std::unique_ptr<EntrySource> SourceFor(Format format, TextEncoding encoding, InputFile& in,
                                       ImportStamp& stamp, Warnings& warnings) {
  switch (format) {
    case Format::kList:
      return std::make_unique<ListStreamSource>(in, warnings);
    case Format::kRaw:
      return std::make_unique<RawTextSource>(in, stamp, encoding, warnings);
    case Format::kCsv:
      return std::make_unique<CsvSource>(in, stamp, warnings);
    case Format::kJsonl:
      return std::make_unique<JsonlSource>(in, stamp, warnings);
    case Format::kReport:
      break;
  }
  RaiseError(error::kBadFileMode, in.name(), "the report is for reading, not read back");
}

}  // namespace

std::optional<Format> FormatNamed(std::string_view name) noexcept {
  for (const FormatName& entry : kFormatNames) {
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

std::string_view NameOf(Format format) noexcept {
  for (const FormatName& entry : kFormatNames) {
    if (entry.format == format) return entry.name;
  }
  return "";
}

std::optional<Format> InputFormatOfName(std::string_view name) noexcept {
  return FormatOfName(name, false);
}

std::optional<Format> OutputFormatOfName(std::string_view name) noexcept {
  return FormatOfName(name, true);
}

void RunConversion(const Conversion& conversion, ConversionProgress& progress, Warnings& warnings) {
  JobOutput output = conversion.output
                         ? JobOutput::Replacing(*conversion.output, *conversion.output)
                         : JobOutput::StandardOutput();
  const std::unique_ptr<EntrySink> sink =
      SinkFor(conversion.to, conversion.encoding, output.file(), warnings);
  ImportStamp stamp;
  progress.Started();
  for (const Conversion::Input& input : conversion.inputs) {
    InputFile file = input.name == "-" ? InputFile::StandardInput() : InputFile::Open(input.name);
    // Reading a file while writing it would never end.
    if (file.is_regular() && output.IsFileOf(file)) {
      RaiseError(error::kFileAlreadyOpen, file.name(), "it is also where the output goes");
    }
    progress.Reading(file);
    const std::unique_ptr<EntrySource> source =
        SourceFor(input.format, conversion.encoding, file, stamp, warnings);
    CopyEntries(*source, *sink, progress);
    file.Close();
  }
  sink->Finish();
  progress.Confirm();
  output.Close();
  progress.Finished(output.file().name());
}

}  // namespace vorn
