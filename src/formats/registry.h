#pragma once

#include <span>
#include <string>
#include <string_view>

#include "formats/format.h"

namespace vorn {

// The formats of the new command line: one table (registry.cpp), in the order --help lists
// them. Everything that names formats reads it.
std::span<const FormatDescription> Formats() noexcept;

// The format called `name`, by its name or another, of either case; nullptr for none.
const FormatDescription* FormatNamed(std::string_view name) noexcept;

// The format a file's name says it holds, by its extension; nullptr for none.
const FormatDescription* InputFormatOfName(std::string_view file_name) noexcept;
// The format an output's name says unambiguously; nullptr for none.
const FormatDescription* OutputFormatOfName(std::string_view file_name) noexcept;

// The two formats the command line falls back on: a list is what is read when nothing
// says otherwise, and from text what is written; the report what is written from a list.
const FormatDescription& ListFormat() noexcept;
const FormatDescription& ReportFormat() noexcept;

inline bool Reads(const FormatDescription& format) noexcept {
  return format.make_source != nullptr;
}
inline bool Writes(const FormatDescription& format) noexcept { return format.make_sink != nullptr; }

// The names of the formats that are read (`reading`) or written, in the table's order,
// `between` each two and `last` before the last: "list, raw, csv, tsv, jsonl or json".
std::string FormatNames(bool reading, std::string_view between, std::string_view last);

// What the extensions say: for an input each format's and its name, ".bbs list, .txt raw,
// .csv csv, .tsv tsv, .jsonl or .ndjson jsonl, .json json"; for an output those of the
// formats they name for one, ".bbs, .txt, .csv, .tsv, .jsonl, .ndjson or .json".
std::string FormatExtensions(bool for_output);

}  // namespace vorn
