#pragma once

#include <string>

#include "app/job_context.h"

namespace vorn {

// --help and --version, in the form help2man reads; the help's option lines are the verb
// table's.
const std::string& HelpText();
std::string VersionText();
// --list-input-formats and --list-output-formats: the names of the formats that are read
// or written, one a line.
std::string FormatList(bool reading);
// --list-options, for the completion: every option of the table but the hidden ones, a
// line each: its short name and a blank first where it has one, then its long name, with
// "=" after it where a value follows it there or as the next word ("-f --from=").
std::string OptionList();

// The jobs that write those on standard output, every write and the close checked.
int ShowHelp(JobContext& job);
int ShowVersion(JobContext& job);
int ListInputFormats(JobContext& job);
int ListOutputFormats(JobContext& job);
int ListOptions(JobContext& job);

}  // namespace vorn
