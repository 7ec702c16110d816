#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format.h"
#include "text/code_page.h"

namespace vorn {

// Whether a command line is for the command line of today's converters: the old switch
// table does not match it, and its first argument begins with "-", or a later one is an
// option (files first, options after). Every such line showed the usage screen before, so
// no old use changes (-H, -? and -VER keep their old meaning, a conversion switch written
// with a dash, -T:, -RT: or -B:, its banner and usage screen, and /T:NAME -X is still the
// job on the name "NAME -X").
bool UsesModernCommandLine(std::span<const std::string> arguments);

// vorn [OPTION]... [FILE]..., as GNU's tools take their options: short ones bundled or
// with their value attached or following, long ones with "=" or the next word, and by any
// unambiguous beginning; options and files in any order; "--" ends the options.
struct ModernOptions {
  const FormatDescription* from = nullptr;  // nullptr: each input's own
  const FormatDescription* to = nullptr;
  std::optional<std::string> output;  // "-" for standard output
  // -e: the text of raw and report; nothing: raw text is read in what its content shows,
  // and written in UTF-8.
  std::optional<TextEncoding> encoding;
  bool quiet = false;
  bool strict = false;
  bool formula_guard = true;            // off: --no-formula-guard
  std::optional<std::string> stamp;     // --stamp, as given
  std::optional<std::string> added_by;  // --added-by, as given
  bool help = false;
  bool version = false;
  bool check = false;
  // The curator's tools: a key as given ("" for the default), whether the last of doubles
  // is kept, and whether each double is told of.
  std::optional<std::string> unique;
  bool keep_last = false;
  std::optional<std::string> sort;
  std::optional<std::string> diff;
  bool texts = false;  // --diff compares texts and dates only
  bool show_doubles = false;
  bool list_input_formats = false;
  bool list_output_formats = false;
  std::vector<std::string> files;
};

// The options, or the line that says what is wrong with them.
struct ParsedCommandLine {
  ModernOptions options;
  std::string error;  // "" when the command line is right
};
ParsedCommandLine ParseModernCommandLine(std::span<const std::string> arguments);

// --help and --version, in the form help2man reads.
const std::string& HelpText();
std::string VersionText();
// --list-input-formats and --list-output-formats: the names of the formats that are read
// or written, one a line.
std::string FormatList(bool reading);

}  // namespace vorn
