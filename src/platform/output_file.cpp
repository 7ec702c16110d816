#include "platform/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/numbered_error.h"
#include "platform/system_calls.h"

namespace vorn {

OutputFile::OutputFile(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), buffer_(std::make_unique<char[]>(kBufferSize)) {
  // Room for the record ends of a full buffer of the shortest records, once.
  record_ends_.reserve(kBufferSize / 64);
}

OutputFile OutputFile::StandardOutput() { return {STDOUT_FILENO, "standard output"}; }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)),
      record_ends_(std::move(other.record_ends_)),
      flushed_(other.flushed_) {}

void OutputFile::Flush() {
  if (used_ == 0) return;
  const std::size_t pending = std::exchange(used_, 0);
  std::size_t accepted = 0;
  if (sys::WriteAll(fd_, buffer_.get(), pending, &accepted) < 0) {
    const int saved = errno;
    // A disk that fills up takes part of a write before it refuses the rest: the file is
    // cut back to the end of the last record it took whole. (A pipe cannot be cut back;
    // the attempt fails and changes nothing.)
    std::size_t whole = 0;
    for (const std::size_t end : record_ends_) {
      if (end <= accepted) whole = end;
    }
    if (whole < accepted) sys::Ftruncate(fd_, static_cast<off_t>(flushed_ + whole));
    FailAndClose(saved, true);
  }
  flushed_ += pending;
  record_ends_.clear();
}

void OutputFile::Sync() {
  Flush();
  if (sys::Fsync(fd_) != 0) FailAndClose(errno, true);
}

void OutputFile::FailAndClose(int errno_value, bool writing) {
  if (fd_ >= 0) sys::Close(std::exchange(fd_, -1));
  RaiseErrno(errno_value, writing ? FileAction::kWrite : FileAction::kClose, name_);
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  Flush();
  if (sys::Close(std::exchange(fd_, -1)) != 0) FailAndClose(errno, false);
}

void OutputFile::Abandon() noexcept {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  if (used_ > 0) sys::WriteAll(fd, buffer_.get(), used_);
  used_ = 0;
  sys::Close(fd);
}

}  // namespace vorn
