#pragma once

#include <string>
#include <vector>

namespace vorn::testing {

// The program's screens as a person reads them, written out once for all the tests and
// independently of the program's own tables.

inline constexpr const char* kBannerText =
    "Harlavin Bbs List Converter v1.10.CW / Ostavel Software / 10/20/96";

inline const std::vector<std::string> kUsageLines{
    "",
    "The proper command line for VORN is as follows;",
    "",
    " VORN /T:FILENAME.EXT     <- Convert .BBS to .TXT",
    "*VORN /RT:FILENAME.EXT    <- Convert .BBS to raw .TXT",
    " VORN /B:FILENAME.EXT     <- Convert .TXT to .BBS",
    "",
    "Note: The extension is REQUIRED, and MUST be three characters.",
    "",
    "* Raw text means that this file has no descriptions next to the lines",
    "  an can be converted back to a bbs list using the /B: command line.",
    "",
};

inline const std::vector<std::string> kVersionLines{
    "",
    "Harlavin Bbs List Converter v1.10",
    "Ostavel Software",
    "Compiled on October 20, 1996",
};

// The lines as a pipe receives them, each ended by LF.
inline std::string AsPlainOutput(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace vorn::testing
