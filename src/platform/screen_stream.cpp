/*
 * Hands the pending bytes to the descriptor, with a failure either raised or ignored.
 */
#include "platform/screen_stream.h"

#include <cerrno>

#include "platform/errno_mapping.h"
#include "platform/system_calls.h"

namespace vorn {

void ScreenStream::Flush() {
  if (pending_.empty()) return;
  const bool written = sys::WriteAll(fd_, pending_.data(), pending_.size()) >= 0;
  const int saved = errno;
  // Emptied before the raise, so that a later flush cannot repeat these bytes.
  pending_.clear();
  if (!written) RaiseErrno(saved, FileAction::kWrite);
}

void ScreenStream::FlushQuietly() noexcept {
  if (pending_.empty()) return;
  sys::WriteAll(fd_, pending_.data(), pending_.size());
  pending_.clear();
}

}  // namespace vorn
