#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "convert/program_state.h"
#include "convert/spinner.h"

namespace vorn {

// What sets the three jobs' frames apart.
struct FrameParameters {
  std::size_t name_start;   // 1-based position of the file name in the command line
  std::string_view suffix;  // replaces the input name's last three characters
  // Whether the output may be the input itself: the import then writes a new file that
  // replaces the input once the job is done; the exports refuse with 55.
  bool may_replace_input;
};

inline constexpr FrameParameters kLabelledExportFrame{4, "TXT", false};
inline constexpr FrameParameters kRawExportFrame{5, "TXT", false};
inline constexpr FrameParameters kRawImportFrame{4, "BBS", true};

inline constexpr int kProgressColumn = 10;

// Everything after the switch, blanks included.
std::string NameFromCommandLine(std::string_view command_line, std::size_t name_start);

// The input name less its last three characters, then `suffix`; raises 5 for a name of
// fewer than three characters.
std::string BuildOutputName(std::string_view input_name, std::string_view suffix);

// Takes the name, tests that it exists, builds the output name and opens channel 1, then
// channel 2. Gives the output name as built, or nothing when the input does not exist (no
// file has then been opened).
std::optional<std::string> OpenJobFiles(ProgramState& program, const FrameParameters& frame);

// "Working." on the progress row.
void ShowWorking(ProgramState& program);

// The start of every pass of a job's loop: the next mark, on the progress row.
inline void ShowProgress(ProgramState& program) {
  AdvanceSpinner(program);
  program.screen.DrawMark(program.screen_row + 3, kProgressColumn, program.spinner);
}

// Closes channel 1, then channel 2, and shows the output name and " created...".
void FinishJob(ProgramState& program, std::string_view output_name);

}  // namespace vorn
