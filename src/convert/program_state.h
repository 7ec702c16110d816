#pragma once

#include <cstdint>
#include <string>

#include "listfile/list_record.h"
#include "platform/console.h"
#include "platform/local_clock.h"
#include "platform/open_channels.h"

namespace vorn {

using ExitCode = int;
inline constexpr ExitCode kNormalEnd = 0;

// What the whole run shares: the command line, the screen and where the job reports on
// it, the progress mark, the one entry buffer and the two open files.
struct ProgramState {
  explicit ProgramState(Console& console) : screen(console) {}

  Console& screen;
  std::string command_line;
  std::int16_t screen_row = 1;  // the banner's first row; the job reports on the third below it
  char spinner = '*';
  ListRecord entry;  // the entry buffer, never cleared between entries
  OpenChannels channels;
  ClockReading (*read_clock)() = ReadLocalClock;
};

// How a job ended, when it did not end with a raised error.
enum class JobOutcome { kCompleted, kInputMissing };

}  // namespace vorn
