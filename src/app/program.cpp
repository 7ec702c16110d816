#include "app/program.h"

#include <new>

#include "app/command_line.h"
#include "app/error_trap.h"
#include "app/screens.h"
#include "convert/export_labelled.h"
#include "convert/export_raw.h"
#include "convert/raw_import.h"
#include "platform/end_program.h"

namespace vorn {

namespace {

JobOutcome RunJob(ProgramState& program, SwitchAction job) {
  switch (job) {
    case SwitchAction::kExportLabelled:
      return ExportLabelled(program);
    case SwitchAction::kRawImport:
      return RawImport(program);
    default:
      return ExportRaw(program);
  }
}

ExitCode Dispatch(ProgramState& program, std::span<const std::string> arguments) {
  program.command_line = BuildCommandLine(arguments);
  if (const auto screen = MatchSwitch(program.command_line, kScreenSwitches)) {
    return *screen == SwitchAction::kShowVersion ? ShowVersion(program.screen)
                                                 : ShowUsage(program.screen);
  }
  program.spinner = '*';
  PrepareScreenRow(program);
  ShowBanner(program.screen);
  const auto job = MatchSwitch(program.command_line, kJobSwitches);
  if (!job || RunJob(program, *job) == JobOutcome::kInputMissing) return ShowUsage(program.screen);
  return kNormalEnd;
}

}  // namespace

ExitCode RunProgram(ProgramState& program, std::span<const std::string> arguments) {
  // Everything below, the end of the program included, reports its failures through the
  // trap.
  try {
    return EndProgram(program.channels, program.screen, Dispatch(program, arguments));
  } catch (const NumberedError& failure) {
    return ErrorTrap(program, failure.number());
  } catch (const std::bad_alloc&) {
    return ErrorTrap(program, error::kOutOfMemory);
  }
}

}  // namespace vorn
