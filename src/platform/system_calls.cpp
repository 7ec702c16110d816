#include "platform/system_calls.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/falloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vorn::sys {

namespace {

template <typename Call>
auto RetryInterrupted(Call call) noexcept {
  for (;;) {
    auto result = call();
    // errno is looked at only after -1, since a successful call may leave an old EINTR there.
    // Other failures go back with errno untouched.
    if (result != -1 || errno != EINTR) return result;
  }
}

// Which of descriptors 0, 1 and 2 the program was started without (see
// ReserveStandardDescriptors).
bool stand_ins[STDERR_FILENO + 1];

}  // namespace

int Open(const char* path, int flags, mode_t mode) noexcept {
  // Close-on-exec is added to whatever the caller asks for, so a program started by exec does not
  // inherit the descriptor.
  return RetryInterrupted([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

ssize_t Read(int fd, void* buffer, std::size_t count) noexcept {
  // One successful read is enough: the count may be short, and 0 means the end.
  return RetryInterrupted([&] { return ::read(fd, buffer, count); });
}

ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) noexcept {
  return RetryInterrupted([&] { return ::pread(fd, buffer, count, offset); });
}

ssize_t WriteAll(int fd, const void* buffer, std::size_t count, std::size_t* accepted) noexcept {
  const auto* next = static_cast<const char*>(buffer);
  std::size_t left = count;
  auto result = static_cast<ssize_t>(count);
  // A count of 0 makes no call and returns 0. If 10 bytes are asked for and the host takes 6
  // before failing, `left` is 4, `accepted` becomes 6 and the result is -1.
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

ssize_t WriteAllAt(int fd, const void* buffer, std::size_t count, off_t offset) noexcept {
  const auto* next = static_cast<const char*>(buffer);
  std::size_t left = count;
  while (left > 0) {
    const ssize_t written = RetryInterrupted([&] { return ::pwrite(fd, next, left, offset); });
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return -1;
    }
    next += written;
    // pwrite does not move the file position, so the offset has to advance with the buffer or the
    // rest would land on the bytes just written.
    offset += written;
    left -= static_cast<std::size_t>(written);
  }
  return static_cast<ssize_t>(count);
}

int Close(int fd) noexcept {
  // A close interrupted by a signal has still released the descriptor on Linux: retrying
  // could close a descriptor opened meanwhile, so it is called exactly once.
  const int result = ::close(fd);
  // The descriptor is gone by now, so the interruption is reported as success.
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

int Reserve(int fd, off_t length) noexcept {
  return RetryInterrupted([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length); });
}

int Fchmod(int fd, mode_t mode) noexcept { return ::fchmod(fd, mode); }

int Fchown(int fd, uid_t owner, gid_t group) noexcept { return ::fchown(fd, owner, group); }

ssize_t ListAttributes(int fd, char* names, std::size_t size) noexcept {
  // A `size` of 0 stores nothing and returns the length needed, here and in GetAttribute.
  return ::flistxattr(fd, names, size);
}

ssize_t GetAttribute(int fd, const char* name, void* value, std::size_t size) noexcept {
  return ::fgetxattr(fd, name, value, size);
}

int SetAttribute(int fd, const char* name, const void* value, std::size_t size) noexcept {
  // Flags of 0 create the attribute or replace the one already there.
  return ::fsetxattr(fd, name, value, size, 0);
}

int RemoveAttribute(int fd, const char* name) noexcept { return ::fremovexattr(fd, name); }

int MakeBlocking(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  // Starts from the flags in force, so that clearing one leaves others such as O_APPEND as they
  // were.
  return flags < 0 ? -1 : ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int DescriptorFlags(int fd) noexcept { return ::fcntl(fd, F_GETFD); }

int StatusFlags(int fd) noexcept { return ::fcntl(fd, F_GETFL); }

int Duplicate(int fd) noexcept { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

off_t Position(int fd) noexcept { return ::lseek(fd, 0, SEEK_CUR); }

int AwaitWriter(int fd) noexcept {
  // The host reports no hang-up to a reader that opened before any writer, until one has
  // come and gone: poll waits for exactly that, whichever of the two opened first.
  pollfd source{fd, POLLIN, 0};
  // A timeout of -1 waits without limit. poll reports a hang-up even though only POLLIN is asked
  // for, and its count of 1 becomes 0 for the caller.
  return RetryInterrupted([&] { return ::poll(&source, 1, -1); }) < 0 ? -1 : 0;
}

int Stat(const char* path, struct stat* status) noexcept { return ::stat(path, status); }

int Lstat(const char* path, struct stat* status) noexcept { return ::lstat(path, status); }

int Rename(const char* from, const char* to) noexcept { return ::rename(from, to); }

int Unlink(const char* path) noexcept { return ::unlink(path); }

int OpenUnnamed(const char* directory, int flags, mode_t mode) noexcept {
  // Without O_EXCL, so that the file may be given a name once it is whole.
  return RetryInterrupted([&] { return ::open(directory, flags | O_TMPFILE | O_CLOEXEC, mode); });
}

bool LacksUnnamedFiles(int errno_value) noexcept {
  // A host older than O_TMPFILE takes it for O_DIRECTORY, and refuses to write a directory.
  return errno_value == EOPNOTSUPP || errno_value == EISDIR;
}

int LinkDescriptor(int fd, const char* path) noexcept {
  // Through /proc, as any user may; where /proc is not there (or the name's directory is
  // not), the descriptor itself, which the host may allow only with a privilege.
  char through_proc[32];
  std::snprintf(through_proc, sizeof through_proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, through_proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
}

char* RealPath(const char* path) noexcept { return ::realpath(path, nullptr); }

ssize_t ReadLink(const char* path, char* target, std::size_t size) noexcept {
  return ::readlink(path, target, size);
}

DIR* OpenDirectory(const char* path) noexcept { return ::opendir(path); }

const dirent* ReadDirectory(DIR* directory) noexcept {
  // readdir returns nullptr both at the end and on failure, and leaves errno alone at the end: a
  // value left by an earlier call would make the end look like a failure.
  errno = 0;
  return ::readdir(directory);
}

int CloseDirectory(DIR* directory) noexcept { return ::closedir(directory); }

int StatEntry(int directory, const char* name, struct stat* status) noexcept {
  return ::fstatat(directory, name, status, AT_SYMLINK_NOFOLLOW);
}

ssize_t ReadLinkEntry(int directory, const char* name, char* target, std::size_t size) noexcept {
  return ::readlinkat(directory, name, target, size);
}

int OpenEntry(int directory, const char* name, int flags) noexcept {
  return RetryInterrupted(
      [&] { return ::openat(directory, name, flags | O_NOFOLLOW | O_CLOEXEC); });
}

DIR* ListDirectory(int fd) noexcept { return ::fdopendir(fd); }

int DirectoryDescriptor(DIR* directory) noexcept { return ::dirfd(directory); }

bool IsTerminal(int fd) noexcept { return ::isatty(fd) == 1; }

int TerminalRows(int fd) noexcept {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

bool InForeground(int fd) noexcept {
  const pid_t foreground = ::tcgetpgrp(fd);
  // A negative answer, as when `fd` is no terminal, counts as foreground.
  return foreground < 0 || foreground == ::getpgrp();
}

bool ReadWouldReturn(int fd) noexcept {
  pollfd source{fd, POLLIN, 0};
  // With a timeout of 0 poll answers at once: 0 means a read would wait, while 1 (ready) and -1
  // (failed) both give true.
  return RetryInterrupted([&] { return ::poll(&source, 1, 0); }) != 0;
}

bool PipeReaderGone(int fd) noexcept {
  pollfd target{fd, POLLOUT, 0};
  // POLLERR is reported without being asked for. A full pipe that still has a reader gives 0 and
  // so false, as does a failed poll.
  return RetryInterrupted([&] { return ::poll(&target, 1, 0); }) == 1 &&
         (target.revents & POLLERR) != 0;
}

void ReserveStandardDescriptors() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // Only EBADF shows that the descriptor is closed; an open one is left as it is.
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, as those below it are open by now.
    const int stand_in = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (stand_in >= 0 && stand_in != fd) ::close(stand_in);
    // Started without descriptor 1, the open returns 1 and stand_ins[1] becomes true. If the open
    // fails, the entry stays false.
    stand_ins[fd] = stand_in == fd;
  }
}

// The range is checked before the array is indexed, so other descriptors give false.
bool IsStandIn(int fd) noexcept { return fd >= 0 && fd <= STDERR_FILENO && stand_ins[fd]; }

int SetSignalMask(int how, const sigset_t* signals, sigset_t* before) noexcept {
  // The error number is the return value itself, so callers compare with 0 and do not consult
  // errno.
  return ::pthread_sigmask(how, signals, before);
}

pid_t ProcessId() noexcept { return ::getpid(); }

uid_t EffectiveUser() noexcept { return ::geteuid(); }

gid_t EffectiveGroup() noexcept { return ::getegid(); }

int ReadClock(clockid_t clock, timespec* now) noexcept { return ::clock_gettime(clock, now); }

int LocalTime(time_t seconds, tm* local) noexcept {
  // The result goes into the caller's `tm`, not into storage shared with other calls.
  return ::localtime_r(&seconds, local) == nullptr ? -1 : 0;
}

void* MapMemory(std::size_t bytes) noexcept {
  void* const memory =
      ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

int UnmapMemory(void* memory, std::size_t bytes) noexcept { return ::munmap(memory, bytes); }

int AdviseHugePages(void* memory, std::size_t bytes) noexcept {
  return ::madvise(memory, bytes, MADV_HUGEPAGE);
}

int PopulatePages(void* memory, std::size_t bytes) noexcept {
  return ::madvise(memory, bytes, MADV_POPULATE_WRITE);
}

const char* Environment(const char* name) noexcept { return std::getenv(name); }

const char* ErrorDescription(int errno_value) noexcept { return std::strerror(errno_value); }

bool UseLocaleCharacterSet() noexcept {
  // Only the character type category changes; number formatting, for one, keeps its locale. If the
  // call fails, the answer below describes the locale still in force.
  std::setlocale(LC_CTYPE, "");
  return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

}  // namespace vorn::sys
