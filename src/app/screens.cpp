/*
 * Writes the old program's fixed screens and its progress row to the console. The row that
 * PrepareScreenRow gives ties the calls together: the banner is written from there, and
 * ProgressLine works three rows below it. PrepareScreenRow therefore has to run before ShowBanner,
 * and its result has to reach the ProgressLine. The usage and version screens are plain lines
 * written at the cursor.
 */
#include "app/screens.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "listfile/program_version.h"

namespace vorn {

namespace {

using colour::kBlack;
using colour::kGrey;
using colour::kLightGrey;
using colour::kYellow;

// The last start row that leaves room for the banner's three rows and the progress row.
constexpr int kLastBannerRow = 21;
// The row of "Working.", the mark and the completion line, below the banner's three.
constexpr int ProgressRow(int screen_row) { return screen_row + 3; }

constexpr std::string_view kWorking = "Working.";
constexpr std::string_view kCreated = " created...";

// A stretch of the banner's row in one colour; the background is black for each piece.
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
    {kLightGrey, " " VORN_VERSION_TEXT " "},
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
    "Harlavin Bbs List Converter v" VORN_VERSION,
    "Ostavel Software",
    "Compiled on October 20, 1996",
};

}  // namespace

int PrepareScreenRow(Console& screen) {
  auto screen_row = static_cast<std::int16_t>(screen.CursorRow());
  if (screen_row > kLastBannerRow) {
    // A start at row 24 becomes 21 here, which puts the progress row at 21 + 3 = 24.
    for (int i = 0; i < 3; ++i) screen.WriteLine(" ");
    screen_row = static_cast<std::int16_t>(screen_row - 3);
  }
  screen.PlaceCursor(screen_row, 1);
  return screen_row;
}

void ShowBanner(Console& screen) {
  screen.WriteLine("");
  for (std::size_t i = 0; i < kBannerPieces.size(); ++i) {
    screen.SetColour(kBannerPieces[i].colour, kBlack);
    // Only the last piece ends the row, so all sixteen join into one line.
    if (i + 1 < kBannerPieces.size()) {
      screen.WriteText(kBannerPieces[i].text);
    } else {
      screen.WriteLine(kBannerPieces[i].text);
    }
  }
  screen.WriteLine("");
}

// The status is the normal one even when a missing input or an unknown switch led here.
ExitCode ShowUsage(Console& screen) {
  for (const std::string_view line : kUsageLines) screen.WriteLine(line);
  return kNormalEnd;
}

ExitCode ShowVersion(Console& screen) {
  for (const std::string_view line : kVersionLines) screen.WriteLine(line);
  return kNormalEnd;
}

// Keeps a reference, so `screen` must outlive this object; `screen_row` is the banner's row, not
// the progress row.
ProgressLine::ProgressLine(Console& screen, int screen_row)
    : screen_(screen), row_(ProgressRow(screen_row)) {}

// The banner left the cursor at the start of the progress row.
void ProgressLine::Started() { screen_.WriteText(kWorking); }

void ProgressLine::Finished(std::string_view output_name) {
  // Back to column 1 to write over "Working." and the mark. " created..." alone is 11 characters,
  // so even a one-letter name reaches past the mark in column 10.
  screen_.PlaceCursor(row_, 1);
  screen_.WriteText(output_name);
  screen_.WriteLine(kCreated);
}

}  // namespace vorn
