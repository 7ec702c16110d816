#include "app/program.h"

#include <new>

#include "app/command_line.h"
#include "app/error_trap.h"
#include "convert/conversion_frame.h"
#include "platform/end_program.h"
#include "platform/error_stream.h"

namespace vorn {

namespace {

// Below the usage screen shown for a command line that names no switch at all (vorn
// LIST.BBS, or nothing when a list is piped in): the way to the other command line.
constexpr std::string_view kNewCommandLinePointer =
    "vorn: the usage of the old command line; try 'vorn --help' for the new one";

// `unknown_line`: set when the usage screen answers a line that names no switch.
ExitCode Dispatch(Console& screen, WritesBehind& behind, std::span<const std::string> arguments,
                  bool& unknown_line) {
  const std::string command_line = BuildCommandLine(arguments);
  if (const auto shown = MatchSwitch(command_line, kScreenSwitches)) {
    switch (*shown) {
      case Screen::kVersion:
        return ShowVersion(screen);
      case Screen::kUsage:
        return ShowUsage(screen);
    }
  }
  const int screen_row = PrepareScreenRow(screen);
  ShowBanner(screen);
  const auto job = MatchSwitch(command_line, kJobSwitches);
  if (!job) {
    unknown_line = true;
    return ShowUsage(screen);
  }
  ProgressLine progress(screen, screen_row);
  switch (RunJob(*job, command_line, progress, behind)) {
    case JobOutcome::kCompleted:
      return kNormalEnd;
    case JobOutcome::kInputMissing:
      return ShowUsage(screen);
  }
  return kNormalEnd;
}

}  // namespace

ExitCode RunProgram(Console& screen, WritesBehind& behind, std::span<const std::string> arguments) {
  // Everything below, the end of the program included, reports its failures through the
  // trap.
  try {
    bool unknown_line = false;
    const ExitCode code = EndProgram(screen, Dispatch(screen, behind, arguments, unknown_line));
    // On standard error, after the screen is whole and has its attributes back. It is
    // advice only: the usage screen's status stays what it always was, whether or not it
    // could be told.
    if (unknown_line) ErrorStream(false, behind).PrintQuietly(kNewCommandLinePointer);
    return code;
  } catch (const NumberedError& failure) {
    // The job's output was abandoned on the way here: a write of it that failed first is
    // the one reported.
    return ErrorTrap(screen, behind.FirstFailure(failure).number());
  } catch (const std::bad_alloc&) {
    return ErrorTrap(screen, behind.FirstFailure(NumberedError(error::kOutOfMemory)).number());
  }
}

}  // namespace vorn
