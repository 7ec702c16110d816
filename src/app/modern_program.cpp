#include "app/modern_program.h"

#include <new>
#include <optional>
#include <string>

#include "app/conversion_job.h"
#include "app/error_trap.h"
#include "app/job_context.h"
#include "app/modern_command_line.h"
#include "app/modern_program_messages.h"
#include "convert/input_reading.h"
#include "platform/error_stream.h"
#include "platform/numbered_error.h"

namespace vorn {

int RunModernProgram(std::span<const std::string> arguments, WritesBehind& behind) noexcept {
  const ParsedCommandLine parsed = ParseModernCommandLine(arguments);
  const ModernOptions& options = parsed.options;
  // Progress only when its line cannot land among the data on the same terminal.
  ErrorStream err(!options.quiet && parsed.error.empty() && !OutputIsTerminal(options.output),
                  behind);
  if (!parsed.error.empty()) return JobContext::TellWrongCommandLine(err, parsed.error);
  std::optional<ModernMessages> messages;
  JobContext job{options, parsed.stages, parsed.given, err, behind, messages};
  // Everything the job does reports its failures here, once.
  try {
    return parsed.job->run(job);
  } catch (const NumberedError& caught) {
    // The output was abandoned on the way here: a write of it that failed first is the one
    // reported.
    const NumberedError& failure = behind.FirstFailure(caught);
    // Standard error is the input refused: nothing is written into it, the line neither.
    if (RefusesStandardError(failure)) return failure.number();
    if (messages) messages->Summarize(true);
    err.PrintQuietly(ErrorLine(failure));
    return failure.number();
  } catch (const std::bad_alloc&) {
    const NumberedError out_of_memory(error::kOutOfMemory);
    const NumberedError& failure = behind.FirstFailure(out_of_memory);
    err.PrintQuietly(ErrorLine(failure));
    return failure.number();
  }
}

}  // namespace vorn
