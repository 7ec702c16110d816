#include "platform/temporary_file.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>

#include "platform/numbered_error.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

std::string TemporaryDirectory() {
  const char* const tmpdir = sys::Environment("TMPDIR");
  std::string directory = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  while (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
  return directory;
}

}  // namespace

TemporaryFile::TemporaryFile() {
  static std::atomic<unsigned> made{0};
  const std::string directory = TemporaryDirectory();
  name_ = "the temporary file in " + directory;
  fd_ = sys::OpenUnnamed(directory.c_str(), O_RDWR, 0600);
  if (fd_ >= 0) return;
  if (!sys::LacksUnnamedFiles(errno)) RaiseErrno(errno, FileAction::kCreateOutput, name_);
  // Where the file system has no unnamed files: a name of the process's own, tried until one
  // is free, and unlinked at once.
  for (int attempt = 0;; ++attempt) {
    const std::string path = std::string(directory)
                                 .append("/.vorn-sort-")
                                 .append(std::to_string(sys::ProcessId()))
                                 .append("-")
                                 .append(std::to_string(made++));
    fd_ = sys::Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd_ >= 0) {
      if (sys::Unlink(path.c_str()) != 0) {
        const int failure = errno;
        sys::Close(fd_);
        fd_ = -1;
        RaiseErrno(failure, FileAction::kCreateOutput, name_);
      }
      return;
    }
    if (errno != EEXIST || attempt == 100) RaiseErrno(errno, FileAction::kCreateOutput, name_);
  }
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) sys::Close(fd_);
}

void TemporaryFile::WriteAt(const void* bytes, std::size_t count, std::uint64_t offset) const {
  if (sys::WriteAllAt(fd_, bytes, count, static_cast<off_t>(offset)) < 0) {
    RaiseErrno(errno, FileAction::kWrite, name_);
  }
}

void TemporaryFile::ReadAt(void* into, std::size_t count, std::uint64_t offset) const {
  auto* to = static_cast<char*>(into);
  while (count > 0) {
    const ssize_t got = sys::ReadAt(fd_, to, count, static_cast<off_t>(offset));
    if (got < 0) RaiseErrno(errno, FileAction::kRead, name_);
    if (got == 0) RaiseError(error::kInputPastEnd, name_, "it ends before what was written to it");
    to += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
}

}  // namespace vorn
