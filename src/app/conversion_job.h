#pragma once

#include <optional>
#include <string>

#include "app/job_context.h"

namespace vorn {

// The job of a line that names no other: every input converted, through the stages the
// line asks for, into one output (see Conversion). What is wrong with the line that only
// the job finds (the name of -o, the import's options, a stage's key, a list bound for a
// terminal) is told as a wrong command line; anything else is raised.
int RunConversionJob(JobContext& job);

// Whether the output is a terminal, by whatever name -o gives it (/dev/tty, /dev/stdout).
bool OutputIsTerminal(const std::optional<std::string>& output);

}  // namespace vorn
