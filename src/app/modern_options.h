#pragma once

#include <optional>
#include <string>
#include <vector>

#include "curate/curating_sink.h"
#include "formats/format.h"
#include "text/code_page.h"

namespace vorn {

// What the options of the new command line set, each as its row of the verb table
// (verb_table.cpp) takes it; which job runs, and which stages, the parse tells beside it.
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
  bool lf_line_ends = false;            // --lf: CSV and TSV
  bool without_areas = false;           // --no-areas: JSON Lines and JSON
  std::optional<std::string> stamp;     // --stamp, as given
  std::optional<std::string> added_by;  // --added-by, as given
  bool help = false;
  bool version = false;
  bool check = false;
  // The curator's tools: a key by its name as the key gives it (phone_digits when the option
  // comes without one; a text that names none as given), which of doubles is kept, and
  // whether each double is told of.
  std::optional<std::string> unique;
  std::optional<Keep> keep;
  bool keep_last_given = false;  // --keep-last, which is --keep=last
  std::optional<std::string> sort;
  std::optional<std::string> diff;
  bool texts = false;  // --diff compares texts and dates only
  bool show_doubles = false;
  std::optional<std::string> doubles;  // --doubles, the file's name
  bool skip_damaged = false;           // damaged entries left out
  bool source = false;                 // each entry written with its input and number there
  bool keep_going = false;             // an input that cannot be read passed over
  bool list_input_formats = false;
  bool list_output_formats = false;
  bool list_options = false;
  std::vector<std::string> files;

  // Whether two sets of options ask the same: an option given twice must ask it both times.
  friend bool operator==(const ModernOptions&, const ModernOptions&) = default;
};

}  // namespace vorn
