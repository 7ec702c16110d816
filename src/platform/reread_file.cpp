#include "platform/reread_file.h"

#include <cerrno>
#include <utility>

#include "platform/numbered_error.h"
#include "platform/system_calls.h"

namespace vorn {

std::optional<RereadFile> RereadFile::Of(const InputFile& file) {
  const int fd = file.rereadable_descriptor();
  if (fd < 0) return std::nullopt;
  const int own = sys::Duplicate(fd);
  if (own < 0) return std::nullopt;
  return RereadFile(own, file.name(), file.opened_state());
}

RereadFile::RereadFile(RereadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)), state_(other.state_) {}

RereadFile& RereadFile::operator=(RereadFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) sys::Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    state_ = other.state_;
  }
  return *this;
}

RereadFile::~RereadFile() {
  if (fd_ >= 0) sys::Close(fd_);
}

void RereadFile::ReadAt(char* into, std::size_t count, std::uint64_t offset) const {
  while (count > 0) {
    const ssize_t got = sys::ReadAt(fd_, into, count, static_cast<off_t>(offset));
    if (got < 0) RaiseErrno(errno, FileAction::kRead, name_);
    if (got == 0) RaiseError(error::kDeviceIoError, name_, "it changed while it was read");
    into += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
}

void RereadFile::CheckUnchanged() const {
  FileState now;
  if (!FileState::Of(fd_, now)) RaiseErrno(errno, FileAction::kRead, name_);
  if (now != state_) RaiseError(error::kDeviceIoError, name_, "it changed while it was read");
}

}  // namespace vorn
