// A test-only library, loaded into vorn with LD_PRELOAD, that makes one system call fail.
//
//   VORN_FAULT_CALL   open, read, write, close, fsync or rename
//   VORN_FAULT_NTH    which call of that kind fails (1 for the first)
//   VORN_FAULT_ERRNO  the errno it fails with
//   VORN_FAULT_SHORT  if set, a failing write first takes half its bytes, as a disk that
//                     fills up does, and the next write fails
//   VORN_FAULT_LOG    a file that says which call failed; not written when the run never
//                     made call number VORN_FAULT_NTH
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Plan {
  const char* call = nullptr;
  long nth = 0;
  int errno_value = 0;
  bool short_write = false;
  const char* log = nullptr;
};

const Plan& ThePlan() {
  static const Plan plan = [] {
    Plan p;
    p.call = std::getenv("VORN_FAULT_CALL");
    const char* nth = std::getenv("VORN_FAULT_NTH");
    const char* value = std::getenv("VORN_FAULT_ERRNO");
    p.nth = nth != nullptr ? std::atol(nth) : 0;
    p.errno_value = value != nullptr ? std::atoi(value) : 0;
    p.short_write = std::getenv("VORN_FAULT_SHORT") != nullptr;
    p.log = std::getenv("VORN_FAULT_LOG");
    return p;
  }();
  return plan;
}

// Counts the calls of `call`; true when this one is to fail.
bool FailsNow(const char* call) {
  static long counts[6];
  static const char* const kinds[6] = {"open", "read", "write", "close", "fsync", "rename"};
  const Plan& plan = ThePlan();
  if (plan.call == nullptr || std::strcmp(plan.call, call) != 0) return false;
  for (int i = 0; i < 6; ++i) {
    if (std::strcmp(kinds[i], call) == 0) return ++counts[i] == plan.nth;
  }
  return false;
}

void Log(const char* call, const char* detail) {
  const Plan& plan = ThePlan();
  if (plan.log == nullptr) return;
  const int fd =
      static_cast<int>(syscall(SYS_openat, AT_FDCWD, plan.log, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (fd < 0) return;
  char line[4352];
  const int length = std::snprintf(line, sizeof line, "%s %s\n", call, detail);
  if (length > 0) syscall(SYS_write, fd, line, static_cast<std::size_t>(length));
  syscall(SYS_close, fd);
}

void LogFd(const char* call, int fd) {
  char detail[32];
  std::snprintf(detail, sizeof detail, "fd=%d", fd);
  Log(call, detail);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool write_fails_next = false;

// open's third argument, which is there only when the call may create a file.
mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (FailsNow("open")) {
    char detail[4200];
    std::snprintf(detail, sizeof detail, "%s %s",
                  (flags & O_ACCMODE) == O_RDONLY ? "read" : "write", path);
    Log("open", detail);
    errno = ThePlan().errno_value;
    return -1;
  }
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return open(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (FailsNow("read")) {
    LogFd("read", fd);
    errno = ThePlan().errno_value;
    return -1;
  }
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  return real(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (write_fails_next) {
    write_fails_next = false;
    errno = ThePlan().errno_value;
    return -1;
  }
  if (FailsNow("write")) {
    LogFd("write", fd);
    if (ThePlan().short_write && count > 1) {
      write_fails_next = true;
      return real(fd, buffer, count / 2);
    }
    errno = ThePlan().errno_value;
    return -1;
  }
  return real(fd, buffer, count);
}

int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  if (FailsNow("close")) {
    LogFd("close", fd);
    real(fd);  // as on Linux: the descriptor is gone even when close reports a failure
    errno = ThePlan().errno_value;
    return -1;
  }
  return real(fd);
}

int fsync(int fd) {
  if (FailsNow("fsync")) {
    LogFd("fsync", fd);
    errno = ThePlan().errno_value;
    return -1;
  }
  static auto real = Next<int (*)(int)>("fsync");
  return real(fd);
}

int rename(const char* from, const char* to) {
  if (FailsNow("rename")) {
    Log("rename", to);
    errno = ThePlan().errno_value;
    return -1;
  }
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

}  // extern "C"
