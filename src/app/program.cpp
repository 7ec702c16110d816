#include "app/program.h"

#include <new>

#include "app/command_line.h"
#include "app/error_trap.h"
#include "convert/conversion_frame.h"
#include "platform/end_program.h"

namespace vorn {

namespace {

ExitCode Dispatch(Console& screen, WritesBehind& behind, std::span<const std::string> arguments) {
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
  if (!job) return ShowUsage(screen);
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
    return EndProgram(screen, Dispatch(screen, behind, arguments));
  } catch (const NumberedError& failure) {
    // The job's output was abandoned on the way here: a write of it that failed first is
    // the one reported.
    return ErrorTrap(screen, behind.FirstFailure(failure).number());
  } catch (const std::bad_alloc&) {
    return ErrorTrap(screen, behind.FirstFailure(NumberedError(error::kOutOfMemory)).number());
  }
}

}  // namespace vorn
