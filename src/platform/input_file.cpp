#include "platform/input_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/errno_mapping.h"
#include "platform/system_calls.h"

namespace vorn {

InputFile InputFile::Open(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer, maybe for ever; the reads
  // afterwards wait for data as usual.
  const int fd = sys::Open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) RaiseErrno(errno, FileAction::kOpenInput);
  auto refuse = [fd](int errno_value) {
    sys::Close(fd);
    RaiseErrno(errno_value, FileAction::kOpenInput);
  };
  if (sys::MakeBlocking(fd) != 0) refuse(errno);
  struct stat status {};
  if (sys::Fstat(fd, &status) != 0) refuse(errno);
  // The host opens a directory and fails only the first read; refuse it here, before the
  // output is touched.
  if (S_ISDIR(status.st_mode)) refuse(EISDIR);
  const std::uint64_t length =
      S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  return {fd, length, status.st_dev, status.st_ino, status.st_mode};
}

InputFile::InputFile(int fd, std::uint64_t length, std::uint64_t device, std::uint64_t inode,
                     std::uint32_t mode)
    : fd_(fd),
      length_(length),
      device_(device),
      inode_(inode),
      mode_(mode),
      buffer_(std::make_unique<char[]>(kBufferSize)) {}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      length_(other.length_),
      device_(other.device_),
      inode_(other.inode_),
      mode_(other.mode_),
      buffer_(std::move(other.buffer_)),
      position_(other.position_),
      filled_(other.filled_),
      at_end_(other.at_end_) {}

InputFile::~InputFile() {
  if (fd_ >= 0) sys::Close(fd_);
}

bool InputFile::Refill() {
  if (at_end_) return false;
  const ssize_t got = sys::Read(fd_, buffer_.get(), kBufferSize);
  if (got < 0) RaiseErrno(errno, FileAction::kRead);
  position_ = 0;
  filled_ = static_cast<std::size_t>(got);
  if (got == 0) at_end_ = true;
  return got > 0;
}

std::size_t InputFile::Read(char* destination, std::size_t count) {
  std::size_t copied = 0;
  while (copied < count) {
    if (position_ == filled_ && !Refill()) break;
    const std::size_t step = std::min(count - copied, filled_ - position_);
    std::memcpy(destination + copied, buffer_.get() + position_, step);
    position_ += step;
    copied += step;
  }
  return copied;
}

void InputFile::Close() {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && sys::Close(fd) != 0) RaiseErrno(errno, FileAction::kClose);
}

}  // namespace vorn
