#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The bytes bound for the screen's file descriptor, gathered so that a screen update costs
// one system call. A failed write raises its number: the screen is the only report, so
// losing it is a failure like any other.
class ScreenStream {
 public:
  explicit ScreenStream(int fd) : fd_(fd) {}

  void Append(std::string_view bytes) { pending_.append(bytes); }
  void Append(char byte) { pending_.push_back(byte); }
  void Flush();
  void FlushQuietly() noexcept;

 private:
  int fd_;
  std::string pending_;
};

}  // namespace vorn
