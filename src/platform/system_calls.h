#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// Every system call the program makes goes through here: one place that retries calls
// interrupted by a signal, and one place for a test to make a call fail. Each function
// keeps the POSIX contract: -1 (or nullptr) with errno set on failure.
namespace vorn::sys {

int Open(const char* path, int flags, mode_t mode = 0) noexcept;
ssize_t Read(int fd, void* buffer, std::size_t count) noexcept;
// Writes all `count` bytes unless the host refuses; returns count, or -1 with errno. When
// `accepted` is given it receives how many bytes the host took, also on failure.
ssize_t WriteAll(int fd, const void* buffer, std::size_t count,
                 std::size_t* accepted = nullptr) noexcept;
int Close(int fd) noexcept;
int Fsync(int fd) noexcept;
int Fstat(int fd, struct stat* status) noexcept;
int Ftruncate(int fd, off_t length) noexcept;
int Fchmod(int fd, mode_t mode) noexcept;
// Clears O_NONBLOCK, so that reads wait for data.
int MakeBlocking(int fd) noexcept;
int Stat(const char* path, struct stat* status) noexcept;
int Lstat(const char* path, struct stat* status) noexcept;
int Rename(const char* from, const char* to) noexcept;
// Whether the effective user may write `path` (0) or why not (-1 and errno).
int AccessForWriting(const char* path) noexcept;
int Unlink(const char* path) noexcept;
DIR* OpenDirectory(const char* path) noexcept;
const dirent* ReadDirectory(DIR* directory) noexcept;
void CloseDirectory(DIR* directory) noexcept;

}  // namespace vorn::sys
