#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vorn::fuzzing {

// A file in memory whose bytes a fuzz input replaces, opened by name as the program opens
// its files.
class MemoryFile {
 public:
  MemoryFile() : fd_(static_cast<int>(::memfd_create("vorn-fuzz", 0))) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  void Replace(std::string_view bytes) {
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
  }
  std::string Contents() const {
    std::string bytes;
    char buffer[65536];
    for (off_t offset = 0;;) {
      const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
      offset += got;
    }
    return bytes;
  }
  const std::string& path() const { return path_; }
  // A descriptor that writes the file from its start, emptied first.
  int OpenForWriting() const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) std::abort();
    return fd;
  }

 private:
  int fd_;
  std::string path_;
};

// Stops the fuzzer with a finding.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

}  // namespace vorn::fuzzing
