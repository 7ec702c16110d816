#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errno_mapping.h"
#include "platform/interrupt_cleanup.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile OutputFile::Create(const std::string& path) {
  const int fd = sys::Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) RaiseErrno(errno, FileAction::kCreateOutput);
  return {fd, "", path};
}

OutputFile OutputFile::CreateReplacement(const std::string& target, std::uint32_t mode) {
  // The host is asked whether this user may write the target, as opening it would ask: a
  // read-only target is refused here and stays as it is.
  if (sys::AccessForWriting(target.c_str()) != 0) RaiseErrno(errno, FileAction::kCreateOutput);

  const std::string stem =
      DirectoryOf(target) + "." + BaseOf(target) + ".vorn-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0;; ++attempt) {
    std::string path = stem + std::to_string(attempt);
    const int fd = sys::Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode & 07777);
    if (fd >= 0) {
      InterruptCleanup::RemoveOnInterrupt(path);
      OutputFile file{fd, std::move(path), target};
      // The new list takes the old one's permissions, whatever the umask.
      if (sys::Fchmod(fd, mode & 07777) != 0) file.FailAndClose(errno, FileAction::kCreateOutput);
      return file;
    }
    if (errno != EEXIST || attempt >= 100) RaiseErrno(errno, FileAction::kCreateOutput);
  }
}

OutputFile::OutputFile(int fd, std::string replacement_path, std::string target)
    : fd_(fd),
      buffer_(std::make_unique<char[]>(kBufferSize)),
      replacement_path_(std::move(replacement_path)),
      target_(std::move(target)) {
  // Room for the record ends of a full buffer of the shortest records, once.
  record_ends_.reserve(kBufferSize / 64);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)),
      record_ends_(std::move(other.record_ends_)),
      flushed_(other.flushed_),
      replacement_path_(std::move(other.replacement_path_)),
      target_(std::move(other.target_)) {}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Flush() {
  if (used_ == 0) return;
  const std::size_t pending = std::exchange(used_, 0);
  std::size_t accepted = 0;
  if (sys::WriteAll(fd_, buffer_.get(), pending, &accepted) < 0) {
    const int saved = errno;
    // A disk that fills up takes part of a write before it refuses the rest: the file is
    // cut back to the end of the last record it took whole.
    std::size_t whole = 0;
    for (const std::size_t end : record_ends_) {
      if (end <= accepted) whole = end;
    }
    if (whole < accepted) sys::Ftruncate(fd_, static_cast<off_t>(flushed_ + whole));
    FailAndClose(saved, FileAction::kWrite);
  }
  flushed_ += pending;
  record_ends_.clear();
}

void OutputFile::DiscardReplacement() noexcept {
  if (replacement_path_.empty()) return;
  sys::Unlink(replacement_path_.c_str());
  InterruptCleanup::RemoveOnInterrupt("");
}

void OutputFile::FailAndClose(int errno_value, FileAction action) {
  if (fd_ >= 0) sys::Close(std::exchange(fd_, -1));
  DiscardReplacement();
  RaiseErrno(errno_value, action);
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  Flush();
  // A replacement must be on the disk before it takes the old file's place.
  if (!replacement_path_.empty() && sys::Fsync(fd_) != 0) FailAndClose(errno, FileAction::kClose);
  if (sys::Close(std::exchange(fd_, -1)) != 0) FailAndClose(errno, FileAction::kClose);
  if (replacement_path_.empty()) return;
  if (sys::Rename(replacement_path_.c_str(), target_.c_str()) != 0) {
    FailAndClose(errno, FileAction::kReplace);
  }
  InterruptCleanup::RemoveOnInterrupt("");
}

void OutputFile::Abandon() noexcept {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  // A plain output keeps what was written before the failure; a replacement's new file is
  // only ever whole or gone.
  if (replacement_path_.empty() && used_ > 0) sys::WriteAll(fd, buffer_.get(), used_);
  used_ = 0;
  sys::Close(fd);
  DiscardReplacement();
}

}  // namespace vorn
