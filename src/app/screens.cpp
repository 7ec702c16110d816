#include "app/screens.h"

#include <array>
#include <string_view>

namespace vorn {

namespace {

constexpr int kLightGrey = 7;
constexpr int kGrey = 8;
constexpr int kYellow = 14;
constexpr int kBlack = 0;

// The last start row that leaves room for the banner's three rows and the progress row.
constexpr int kLastBannerRow = 21;

struct BannerPiece {
  int colour;
  std::string_view text;
};

// The initials of the name in yellow, the separators in grey.
constexpr std::array<BannerPiece, 16> kBannerPieces{{
    {kYellow, "H"},
    {kLightGrey, "arlavin "},
    {kYellow, "B"},
    {kLightGrey, "bs "},
    {kYellow, "L"},
    {kLightGrey, "ist "},
    {kYellow, "C"},
    {kLightGrey, "onverter"},
    {kLightGrey, " v1.10.CW "},
    {kGrey, "/ "},
    {kYellow, "O"},
    {kLightGrey, "stavel "},
    {kYellow, "S"},
    {kLightGrey, "oftware "},
    {kGrey, "/ "},
    {kLightGrey, "10/20/96"},
}};

constexpr std::array<std::string_view, 12> kUsageLines{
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

constexpr std::array<std::string_view, 4> kVersionLines{
    "",
    "Harlavin Bbs List Converter v1.10",
    "Ostavel Software",
    "Compiled on October 20, 1996",
};

}  // namespace

void PrepareScreenRow(ProgramState& program) {
  Console& screen = program.screen;
  program.screen_row = static_cast<std::int16_t>(screen.CursorRow());
  if (program.screen_row > kLastBannerRow) {
    for (int i = 0; i < 3; ++i) screen.WriteLine(" ");
    program.screen_row = static_cast<std::int16_t>(program.screen_row - 3);
  }
  screen.PlaceCursor(program.screen_row, 1);
}

void ShowBanner(Console& screen) {
  screen.WriteLine("");
  for (std::size_t i = 0; i < kBannerPieces.size(); ++i) {
    screen.SetColour(kBannerPieces[i].colour, kBlack);
    if (i + 1 < kBannerPieces.size()) {
      screen.WriteText(kBannerPieces[i].text);
    } else {
      screen.WriteLine(kBannerPieces[i].text);
    }
  }
  screen.WriteLine("");
}

ExitCode ShowUsage(Console& screen) {
  for (const std::string_view line : kUsageLines) screen.WriteLine(line);
  return kNormalEnd;
}

ExitCode ShowVersion(Console& screen) {
  for (const std::string_view line : kVersionLines) screen.WriteLine(line);
  return kNormalEnd;
}

}  // namespace vorn
