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

ssize_t WriteAll(int fd, const void* buffer, std::size_t count) noexcept {
  const char* next = static_cast<const char*>(buffer);
  std::size_t left = count;
  while (left > 0) {
    const ssize_t written = RetryInterrupted([&] { return ::write(fd, next, left); });
    if (written < 0) return -1;
    if (written == 0) {
      // A device that takes nothing and reports no error is as good as full.
      errno = ENOSPC;
      return -1;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return static_cast<ssize_t>(count);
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

int Stat(const char* path, struct stat* status) noexcept { return ::stat(path, status); }

int Lstat(const char* path, struct stat* status) noexcept { return ::lstat(path, status); }

int Rename(const char* from, const char* to) noexcept { return ::rename(from, to); }

int Unlink(const char* path) noexcept { return ::unlink(path); }

DIR* OpenDirectory(const char* path) noexcept { return ::opendir(path); }

const dirent* ReadDirectory(DIR* directory) noexcept { return ::readdir(directory); }

void CloseDirectory(DIR* directory) noexcept { ::closedir(directory); }

}  // namespace vorn::sys
