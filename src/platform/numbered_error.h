#pragma once

#include <cstdint>
#include <exception>

namespace vorn {

// The number of a failure, 1 to 255; the trap hands it to the system as the exit code.
using ErrorNumber = std::int16_t;

// The numbers the program raises itself; the trap's message table knows many more.
namespace error {
inline constexpr ErrorNumber kIllegalFunctionCall = 5;
inline constexpr ErrorNumber kMathOverflow = 6;
inline constexpr ErrorNumber kOutOfMemory = 7;
inline constexpr ErrorNumber kShowUsage = 52;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kFileAlreadyOpen = 55;
inline constexpr ErrorNumber kDeviceIoError = 57;
inline constexpr ErrorNumber kDiskFull = 61;
inline constexpr ErrorNumber kInputPastEnd = 62;
inline constexpr ErrorNumber kBadFileName = 64;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kPathFileAccess = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
}  // namespace error

// The one exception that carries a numbered failure from wherever it happens to the error
// trap at the top of the program. Nothing between the two catches it.
class NumberedError : public std::exception {
 public:
  explicit NumberedError(ErrorNumber number) noexcept : number_(number) {}
  ErrorNumber number() const noexcept { return number_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
};

[[noreturn]] void RaiseError(ErrorNumber number);

}  // namespace vorn
