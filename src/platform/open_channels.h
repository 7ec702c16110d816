#pragma once

#include <optional>

#include "platform/input_file.h"
#include "platform/output_file.h"

namespace vorn {

// The job's two files: channel 1, the input, and channel 2, the output. They belong to the
// program rather than to the job, so that the end of the program can close whatever a
// failure left open, after the failure has been reported.
struct OpenChannels {
  std::optional<InputFile> input;
  std::optional<OutputFile> output;

  // The end of a normal run: channel 1, then channel 2, each close checked.
  void Close();
  // The end of a failed run: pending output written as far as the host takes it, nothing
  // reported.
  void Abandon() noexcept;
};

}  // namespace vorn
