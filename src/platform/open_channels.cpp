#include "platform/open_channels.h"

namespace vorn {

// Each file leaves its slot before it is closed, so that a failed close leaves nothing for
// the end of the program to close a second time.
void OpenChannels::Close() {
  if (input) {
    InputFile file = std::move(*input);
    input.reset();
    file.Close();
  }
  if (output) {
    OutputFile file = std::move(*output);
    output.reset();
    file.Close();
  }
}

void OpenChannels::Abandon() noexcept {
  input.reset();
  if (output) output->Abandon();
  output.reset();
}

}  // namespace vorn
