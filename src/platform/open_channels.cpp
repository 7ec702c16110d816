#include "platform/open_channels.h"

namespace vorn {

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
