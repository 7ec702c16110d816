#include "convert/conversion_frame.h"

#include <sys/stat.h>

#include "platform/name_resolution.h"
#include "platform/numbered_error.h"
#include "platform/system_calls.h"
#include "platform/wildcard_match.h"

namespace vorn {

namespace {

bool IsSameFile(const std::string& path, const InputFile& file) {
  struct stat status {};
  return sys::Stat(path.c_str(), &status) == 0 && status.st_dev == file.device() &&
         status.st_ino == file.inode();
}

void OpenBothFiles(ProgramState& program, const FrameParameters& frame,
                   const std::string& input_path, const std::string& output_name) {
  program.channels.input.emplace(InputFile::Open(input_path));
  const InputFile& input = *program.channels.input;

  const std::string output_path = ResolveOutputPath(output_name);
  if (!IsSameFile(output_path, input)) {
    program.channels.output.emplace(OutputFile::Create(output_path));
  } else if (frame.may_replace_input) {
    program.channels.output.emplace(
        OutputFile::CreateReplacement(CanonicalPath(output_path), input.mode()));
  } else {
    // Writing the output would empty the input before it is read.
    RaiseError(error::kFileAlreadyOpen);
  }
}

}  // namespace

std::string NameFromCommandLine(std::string_view command_line, std::size_t name_start) {
  if (command_line.size() < name_start) return "";
  return std::string(command_line.substr(name_start - 1));
}

std::string BuildOutputName(std::string_view input_name, std::string_view suffix) {
  if (input_name.size() < 3) RaiseError(error::kIllegalFunctionCall);
  std::string name(input_name.substr(0, input_name.size() - 3));
  name += suffix;
  return name;
}

std::optional<std::string> OpenJobFiles(ProgramState& program, const FrameParameters& frame) {
  const std::string name = NameFromCommandLine(program.command_line, frame.name_start);
  const std::optional<std::string> input_path = FindExistingEntry(name);
  if (!input_path) return std::nullopt;
  std::string output_name = BuildOutputName(name, frame.suffix);
  // A pattern passes the existence test but names no one file to open.
  if (HasWildcard(name)) RaiseError(error::kBadFileName);
  OpenBothFiles(program, frame, *input_path, output_name);
  return output_name;
}

void ShowWorking(ProgramState& program) { program.screen.WriteText("Working."); }

void FinishJob(ProgramState& program, std::string_view output_name) {
  program.channels.Close();
  program.screen.PlaceCursor(program.screen_row + 3, 1);
  program.screen.WriteText(output_name);
  program.screen.WriteLine(" created...");
}

}  // namespace vorn
