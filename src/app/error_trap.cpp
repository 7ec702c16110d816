/*
 * Turns an error number into words, a report on the screen and an exit code. ErrorTrap is the way
 * in: it settles a fallback code, lets Report write to the console and hands the result to
 * EndProgramAfterFailure. Report takes its words from ErrorText, which searches one constant table
 * and needs no screen, so the modern command line uses it as well.
 */
#include "app/error_trap.h"

#include <array>
#include <string_view>

#include "app/screens.h"
#include "platform/end_program.h"

namespace vorn {

namespace {

struct ErrorMessage {
  ErrorNumber number;
  std::string_view text;
};

// The count must equal the number of rows: one too many would add a row of number 0 with empty
// text, and ErrorText(0) would answer with that instead of "Unknown Error # 0".
constexpr std::array<ErrorMessage, 37> kErrorMessages{{
    {3, "Return with out GOSUB."},
    {4, "Out of Data."},
    {5, "Illegal Function Call."},
    {6, "Math Overflow."},
    {7, "Out of Memory."},
    {9, "Subscript out of range."},
    {11, "Division by Zero."},
    {14, "Out of String Space."},
    {16, "String Formula Too Complex."},
    {19, "No RESUME."},
    {20, "RESUME without error."},
    {24, "Device TimeOut."},
    {25, "Device Fault."},
    {27, "Out of Paper."},
    {39, "Case Else Expected."},
    {40, "Variable Required."},
    {50, "Field OverFlow."},
    {51, "Internal Error."},
    {53, "File Not Found."},
    {54, "Bad File Mode."},
    {55, "File Already Open."},
    {56, "Field Statement Active."},
    {57, "Device I/O Error."},
    {58, "File Already exists."},
    {59, "Bad Record Length."},
    {61, "Disk Full."},
    {62, "Input past end of file."},
    {63, "Bad Record Number."},
    {64, "Bad File Name."},
    {67, "Too many files."},
    {68, "Device Unavailable."},
    {69, "Communications Buffer OverFlow."},
    {70, "Permission Denied."},
    {71, "Disk or Drive Not Ready."},
    {72, "Disk Media Error. (Bad Disk!)"},
    {75, "Path/File access error."},
    {76, "Path not Found."},
}};

ExitCode Report(Console& screen, ErrorNumber number) {
  screen.WriteLine("");
  screen.Beep();
  // The usage screen takes the place of the message, and what ShowUsage returns becomes the exit
  // code.
  if (number == error::kShowUsage) return ShowUsage(screen);
  screen.WriteLine(ErrorText(number));
  screen.WriteLine("");
  screen.SetColour(colour::kLightGrey, colour::kBlack);
  return number;
}

}  // namespace

std::string ErrorText(ErrorNumber number) {
  for (const ErrorMessage& message : kErrorMessages) {
    if (message.number == number) return std::string(message.text);
  }
  // A number is written with a blank where a minus sign would stand.
  return "Unknown Error #" + std::string(number < 0 ? "" : " ") + std::to_string(number);
}

ExitCode ErrorTrap(Console& screen, ErrorNumber number) noexcept {
  // Settled before the try, so that a Report that throws still leaves a code: 61 stays 61, the
  // usage number becomes kNormalEnd.
  ExitCode exit_code = number == error::kShowUsage ? kNormalEnd : number;
  try {
    exit_code = Report(screen, number);
  } catch (...) {
    // The report itself failed (the screen is gone); the run still ends with the number
    // of the failure that brought it here.
  }
  return EndProgramAfterFailure(screen, exit_code);
}

}  // namespace vorn
