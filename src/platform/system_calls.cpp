#include "platform/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vorn::sys {

namespace {

template <typename Call>
auto RetryInterrupted(Call call) noexcept {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

int Open(const char* path, int flags, mode_t mode) noexcept {
  return RetryInterrupted([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

ssize_t Read(int fd, void* buffer, std::size_t count) noexcept {
  return RetryInterrupted([&] { return ::read(fd, buffer, count); });
}

ssize_t WriteAll(int fd, const void* buffer, std::size_t count, std::size_t* accepted) noexcept {
  const auto* next = static_cast<const char*>(buffer);
  std::size_t left = count;
  auto result = static_cast<ssize_t>(count);
  while (left > 0) {
    const ssize_t written = RetryInterrupted([&] { return ::write(fd, next, left); });
    if (written <= 0) {
      // A device that takes nothing and reports no error is as good as full.
      if (written == 0) errno = ENOSPC;
      result = -1;
      break;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  if (accepted != nullptr) *accepted = count - left;
  return result;
}

int Close(int fd) noexcept {
  // A close interrupted by a signal has still released the descriptor on Linux: retrying
  // could close a descriptor opened meanwhile, so it is called exactly once.
  const int result = ::close(fd);
  if (result == -1 && errno == EINTR) return 0;
  return result;
}

int Fsync(int fd) noexcept {
  return RetryInterrupted([&] { return ::fsync(fd); });
}

int Fstat(int fd, struct stat* status) noexcept { return ::fstat(fd, status); }

int Ftruncate(int fd, off_t length) noexcept {
  return RetryInterrupted([&] { return ::ftruncate(fd, length); });
}

int Fchmod(int fd, mode_t mode) noexcept { return ::fchmod(fd, mode); }

int MakeBlocking(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags < 0 ? -1 : ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int Stat(const char* path, struct stat* status) noexcept { return ::stat(path, status); }

int Lstat(const char* path, struct stat* status) noexcept { return ::lstat(path, status); }

int Rename(const char* from, const char* to) noexcept { return ::rename(from, to); }

int Unlink(const char* path) noexcept { return ::unlink(path); }

int AccessForWriting(const char* path) noexcept {
  return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS);
}

DIR* OpenDirectory(const char* path) noexcept { return ::opendir(path); }

const dirent* ReadDirectory(DIR* directory) noexcept { return ::readdir(directory); }

void CloseDirectory(DIR* directory) noexcept { ::closedir(directory); }

}  // namespace vorn::sys
