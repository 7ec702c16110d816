// A test-only library, loaded into vorn with LD_PRELOAD, that makes one system call fail,
// or holds the program at it.
//
//   VORN_FAULT_CALL   the kind of call: one of kKinds below (stat counts stat and stat64,
//                     and so on)
//   VORN_FAULT_NTH    which call of that kind fails (1 for the first)
//   VORN_FAULT_ERRNO  the errno it fails with
//   VORN_FAULT_SHORT  if set, a failing write first takes half its bytes, as a disk that
//                     fills up does, and the next write fails
//   VORN_FAULT_LOG    a file that says which call failed; not written when the run never
//                     made call number VORN_FAULT_NTH
//   VORN_FAULT_HOLD   instead of failing the call, the program waits there (the log
//                     written first) for as long as this file exists, then makes the call
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kKinds[] = {
    "open",      "read",     "write",     "close",       "fsync",          "rename",
    "opendir",   "readdir",  "closedir",  "stat",        "lstat",          "fstat",
    "fchown",    "fchmod",   "ftruncate", "fallocate",   "pwrite",         "unlink",
    "listxattr", "getxattr", "setxattr",  "removexattr", "pthread_create", "linkat"};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];

struct Plan {
  const char* call = nullptr;
  long nth = 0;
  int errno_value = 0;
  bool short_write = false;
  const char* log = nullptr;
  const char* hold = nullptr;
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
    p.hold = std::getenv("VORN_FAULT_HOLD");
    return p;
  }();
  return plan;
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

// Waits while the hold file exists.
void Hold() {
  const char* hold = ThePlan().hold;
  struct stat status {};
  while (syscall(SYS_newfstatat, AT_FDCWD, hold, &status, 0) == 0) {
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
}

// Counts the calls of `call`; true when this one is to fail. `detail` says which call it
// was, in the log. A held call is logged, held, and then made: false.
bool FailsNow(const char* call, const char* detail) {
  static long counts[kKindCount];
  const Plan& plan = ThePlan();
  if (plan.call == nullptr || std::strcmp(plan.call, call) != 0) return false;
  for (int i = 0; i < kKindCount; ++i) {
    if (std::strcmp(kKinds[i], call) != 0) continue;
    if (++counts[i] != plan.nth) return false;
    Log(call, detail);
    if (plan.hold != nullptr) {
      Hold();
      return false;
    }
    errno = plan.errno_value;
    return true;
  }
  return false;
}

bool FailsNow(const char* call, int fd) {
  char detail[32];
  std::snprintf(detail, sizeof detail, "fd=%d", fd);
  return FailsNow(call, detail);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool write_fails_next = false;

// open's third argument, which is there only when the call may create a file (O_TMPFILE: one
// of no name, in the directory it names).
mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

#define VORN_PASS_ON(name, type, ...)  \
  static auto real = Next<type>(name); \
  return real(__VA_ARGS__)

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  char detail[4200];
  std::snprintf(detail, sizeof detail, "%s %s", (flags & O_ACCMODE) == O_RDONLY ? "read" : "write",
                path);
  if (FailsNow("open", detail)) return -1;
  VORN_PASS_ON("open", int (*)(const char*, int, ...), path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return open(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (FailsNow("read", fd)) return -1;
  VORN_PASS_ON("read", ssize_t(*)(int, void*, size_t), fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (write_fails_next) {
    write_fails_next = false;
    errno = ThePlan().errno_value;
    return -1;
  }
  if (FailsNow("write", fd)) {
    if (ThePlan().short_write && count > 1) {
      write_fails_next = true;
      return real(fd, buffer, count / 2);
    }
    return -1;
  }
  return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (FailsNow("pwrite", fd)) return -1;
  VORN_PASS_ON("pwrite", ssize_t(*)(int, const void*, size_t, off_t), fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  return pwrite(fd, buffer, count, offset);
}

int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  if (FailsNow("close", fd)) {
    real(fd);  // as on Linux: the descriptor is gone even when close reports a failure
    errno = ThePlan().errno_value;
    return -1;
  }
  return real(fd);
}

int fsync(int fd) {
  if (FailsNow("fsync", fd)) return -1;
  VORN_PASS_ON("fsync", int (*)(int), fd);
}

// A thread the host will not start: the call gives the error's number back.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                   void* argument) {
  if (FailsNow("pthread_create", "")) return ThePlan().errno_value;
  VORN_PASS_ON("pthread_create",
               int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*), thread,
               attributes, run, argument);
}

int rename(const char* from, const char* to) {
  if (FailsNow("rename", to)) return -1;
  VORN_PASS_ON("rename", int (*)(const char*, const char*), from, to);
}

// The name given to a file made without one (open with O_TMPFILE).
int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
  if (FailsNow("linkat", to)) return -1;
  VORN_PASS_ON("linkat", int (*)(int, const char*, int, const char*, int), from_directory, from,
               to_directory, to, flags);
}

int unlink(const char* path) {
  if (FailsNow("unlink", path)) return -1;
  VORN_PASS_ON("unlink", int (*)(const char*), path);
}

DIR* opendir(const char* path) {
  if (FailsNow("opendir", path)) return nullptr;
  VORN_PASS_ON("opendir", DIR * (*)(const char*), path);
}

struct dirent* readdir(DIR* directory) {
  if (FailsNow("readdir", "")) return nullptr;
  VORN_PASS_ON("readdir", struct dirent * (*)(DIR*), directory);
}

struct dirent64* readdir64(DIR* directory) {
  if (FailsNow("readdir", "")) return nullptr;
  VORN_PASS_ON("readdir64", struct dirent64 * (*)(DIR*), directory);
}

int closedir(DIR* directory) {
  static auto real = Next<int (*)(DIR*)>("closedir");
  if (FailsNow("closedir", "")) {
    real(directory);
    errno = ThePlan().errno_value;
    return -1;
  }
  return real(directory);
}

int stat(const char* path, struct stat* status) {
  if (FailsNow("stat", path)) return -1;
  VORN_PASS_ON("stat", int (*)(const char*, struct stat*), path, status);
}

int stat64(const char* path, struct stat64* status) {
  if (FailsNow("stat", path)) return -1;
  VORN_PASS_ON("stat64", int (*)(const char*, struct stat64*), path, status);
}

int lstat(const char* path, struct stat* status) {
  if (FailsNow("lstat", path)) return -1;
  VORN_PASS_ON("lstat", int (*)(const char*, struct stat*), path, status);
}

int lstat64(const char* path, struct stat64* status) {
  if (FailsNow("lstat", path)) return -1;
  VORN_PASS_ON("lstat64", int (*)(const char*, struct stat64*), path, status);
}

int fstat(int fd, struct stat* status) {
  if (FailsNow("fstat", fd)) return -1;
  VORN_PASS_ON("fstat", int (*)(int, struct stat*), fd, status);
}

int fstat64(int fd, struct stat64* status) {
  if (FailsNow("fstat", fd)) return -1;
  VORN_PASS_ON("fstat64", int (*)(int, struct stat64*), fd, status);
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (FailsNow("fchown", fd)) return -1;
  VORN_PASS_ON("fchown", int (*)(int, uid_t, gid_t), fd, owner, group);
}

int fchmod(int fd, mode_t mode) {
  if (FailsNow("fchmod", fd)) return -1;
  VORN_PASS_ON("fchmod", int (*)(int, mode_t), fd, mode);
}

int ftruncate(int fd, off_t length) {
  if (FailsNow("ftruncate", fd)) return -1;
  VORN_PASS_ON("ftruncate", int (*)(int, off_t), fd, length);
}

int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (FailsNow("fallocate", fd)) return -1;
  VORN_PASS_ON("fallocate", int (*)(int, int, off_t, off_t), fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off_t offset, off_t length) {
  return fallocate(fd, mode, offset, length);
}

ssize_t flistxattr(int fd, char* names, size_t size) {
  if (FailsNow("listxattr", fd)) return -1;
  VORN_PASS_ON("flistxattr", ssize_t(*)(int, char*, size_t), fd, names, size);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
  if (FailsNow("getxattr", fd)) return -1;
  VORN_PASS_ON("fgetxattr", ssize_t(*)(int, const char*, void*, size_t), fd, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (FailsNow("setxattr", fd)) return -1;
  VORN_PASS_ON("fsetxattr", int (*)(int, const char*, const void*, size_t, int), fd, name, value,
               size, flags);
}

int fremovexattr(int fd, const char* name) {
  if (FailsNow("removexattr", fd)) return -1;
  VORN_PASS_ON("fremovexattr", int (*)(int, const char*), fd, name);
}

}  // extern "C"
