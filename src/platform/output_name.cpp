#include "platform/output_name.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "platform/numbered_error.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

constexpr int kMostLinks = 40;  // as the host allows in one name

// The number a last piece of a name gives a descriptor: digits alone.
std::optional<int> NumberOf(std::string_view piece) {
  constexpr std::size_t kMostDigits = 9;  // more than any descriptor, less than overflows
  if (piece.empty() || piece.size() > kMostDigits) return std::nullopt;
  int number = 0;
  for (const char digit : piece) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether `directory` lists this process's descriptors (/dev/fd leads there): 1 or 0, -1 with
// errno when that cannot be told. A host without /proc has no such directory.
int ListsOwnDescriptors(const std::string& directory) {
  struct stat status {};
  if (sys::Stat(directory.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
  }
  // The listing of the thread, which the main thread's own name reaches, is another one.
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat listing {};
    if (sys::Stat(own, &listing) == 0 && SameFile(status, listing)) return 1;
  }
  return 0;
}

// One link of a name followed: `at` becomes what the link holds, as a path from where the
// link is. 0 when it was followed, 1 when `at` is no link (or not there), -1 with errno.
int FollowLink(std::string& at) {
  struct stat status {};
  if (sys::Lstat(at.c_str(), &status) != 0) return errno == ENOENT || errno == ENOTDIR ? 1 : -1;
  if (!S_ISLNK(status.st_mode)) return 1;
  std::string target(PATH_MAX, '\0');
  const ssize_t length = sys::ReadLink(at.c_str(), target.data(), target.size());
  if (length < 0) return -1;
  if (static_cast<std::size_t>(length) == target.size()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  target.resize(static_cast<std::size_t>(length));
  if (!target.starts_with('/')) {
    const std::size_t slash = at.rfind('/');
    if (slash != std::string::npos) target.insert(0, at, 0, slash + 1);
  }
  at = std::move(target);
  return 0;
}

// The descriptor `path` reaches, or nothing; errno_value when that cannot be told.
struct Reached {
  std::optional<int> descriptor;
  int errno_value = 0;
};

Reached DescriptorReached(const std::string& path) {
  std::string at = path;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    const std::size_t slash = at.rfind('/');
    if (const std::optional<int> number = NumberOf(std::string_view(at).substr(slash + 1))) {
      const std::string directory = slash == std::string::npos ? "."
                                    : slash == 0               ? "/"
                                                               : at.substr(0, slash);
      const int own = ListsOwnDescriptors(directory);
      if (own < 0) return {std::nullopt, errno};
      if (own > 0) return {number, 0};
    }
    const int step = FollowLink(at);
    if (step < 0) return {std::nullopt, errno};
    if (step > 0) return {};
  }
  return {};  // too many links in a row: opening the name says so
}

// Whether descriptor `number` is one the program was started with: every descriptor it
// opens itself is closed on exec, and none that came through an exec can be.
bool StartedWith(int number) {
  if (sys::IsStandIn(number)) return false;
  const int flags = sys::DescriptorFlags(number);
  return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

}  // namespace

std::optional<int> DescriptorNamed(const std::string& path, const std::string& name) {
  const Reached reached = DescriptorReached(path);
  if (reached.errno_value != 0) RaiseErrno(reached.errno_value, FileAction::kCreateOutput, name);
  return reached.descriptor;
}

int DuplicateForWriting(int number, const std::string& name) {
  if (!StartedWith(number)) RaiseErrno(EBADF, FileAction::kCreateOutput, name);
  const int flags = sys::StatusFlags(number);
  if (flags < 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
  if ((flags & O_ACCMODE) == O_RDONLY) RaiseErrno(EBADF, FileAction::kCreateOutput, name);
  const int fd = sys::Duplicate(number);
  if (fd < 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
  return fd;
}

bool NamesTerminal(const std::string& path) {
  if (const std::optional<int> number = DescriptorReached(path).descriptor) {
    return StartedWith(*number) && sys::IsTerminal(*number);
  }
  struct stat status {};
  if (sys::Stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  // Only a descriptor can tell: opened without waiting for a line, and without becoming the
  // program's controlling terminal.
  const int fd = sys::Open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool terminal = sys::IsTerminal(fd);
  sys::Close(fd);
  return terminal;
}

std::string LinkTarget(const std::string& path, const std::string& name) {
  std::string at = path;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    const int step = FollowLink(at);
    if (step < 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
    if (step > 0) return at;
  }
  RaiseErrno(ELOOP, FileAction::kCreateOutput, name);
}

}  // namespace vorn
