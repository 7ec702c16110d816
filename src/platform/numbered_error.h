#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace vorn {

// The number of a failure, 1 to 255; the trap hands it to the system as the exit code.
using ErrorNumber = std::int16_t;

// The numbers the program raises itself; the trap's message table knows many more.
namespace error {
inline constexpr ErrorNumber kIllegalFunctionCall = 5;
inline constexpr ErrorNumber kMathOverflow = 6;
inline constexpr ErrorNumber kOutOfMemory = 7;
inline constexpr ErrorNumber kFieldOverflow = 50;
inline constexpr ErrorNumber kShowUsage = 52;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kBadFileMode = 54;
inline constexpr ErrorNumber kFileAlreadyOpen = 55;
inline constexpr ErrorNumber kDeviceIoError = 57;
inline constexpr ErrorNumber kBadRecordLength = 59;
inline constexpr ErrorNumber kDiskFull = 61;
inline constexpr ErrorNumber kInputPastEnd = 62;
inline constexpr ErrorNumber kBadFileName = 64;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kPathFileAccess = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
}  // namespace error

// The one exception that carries a numbered failure from wherever it happens to the error
// trap at the top of the program. Nothing between the two catches it. Besides the number it
// may say which file it concerns, what was wrong there and the host's errno, for the
// command line that reports in words; the old screens show the number's message alone.
class NumberedError : public std::exception {
 public:
  explicit NumberedError(ErrorNumber number, int system_error = 0, std::string subject = {},
                         std::string detail = {}) noexcept
      : number_(number),
        system_error_(system_error),
        subject_(std::move(subject)),
        detail_(std::move(detail)) {}

  ErrorNumber number() const noexcept { return number_; }
  int system_error() const noexcept { return system_error_; }
  const std::string& subject() const noexcept { return subject_; }
  const std::string& detail() const noexcept { return detail_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
  int system_error_;
  std::string subject_;
  std::string detail_;
};

// Every failure is raised through these. (Where an output was being written behind the
// program, a write that failed before is what the top reports: see WritesBehind.)
[[noreturn]] void RaiseError(const NumberedError& failure);
[[noreturn]] void RaiseError(ErrorNumber number);
[[noreturn]] void RaiseError(ErrorNumber number, std::string_view subject,
                             std::string_view detail = {});

// What the program was doing when the host refused; the same errno means different things
// while creating a file and while writing to it.
enum class FileAction { kLookUp, kOpenInput, kCreateOutput, kRead, kWrite, kClose, kReplace };

// The one place where host failures become the program's error numbers.
ErrorNumber ErrorForErrno(int errno_value, FileAction action) noexcept;

[[noreturn]] void RaiseErrno(int errno_value, FileAction action, std::string_view subject = {});

}  // namespace vorn
