#include "platform/numbered_error.h"

#include <cerrno>

namespace vorn {

const char* NumberedError::what() const noexcept { return "numbered run-time error"; }

void RaiseError(const NumberedError& failure) { throw failure; }

void RaiseError(ErrorNumber number) { RaiseError(NumberedError(number)); }

void RaiseError(ErrorNumber number, std::string_view subject, std::string_view detail) {
  RaiseError(NumberedError(number, 0, std::string(subject), std::string(detail)));
}

ErrorNumber ErrorForErrno(int errno_value, FileAction action) noexcept {
  const bool creating = action == FileAction::kCreateOutput;
  const bool writing = action == FileAction::kWrite || action == FileAction::kClose;
  switch (errno_value) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return error::kPathFileAccess;
    case EBUSY:
    case ETXTBSY:
      return error::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return error::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      // No room for one more directory entry is not the same as no room for the data.
      if (creating) return error::kTooManyFiles;
      return writing ? error::kDiskFull : error::kDeviceIoError;
    case EFBIG:
      return writing ? error::kDiskFull : error::kDeviceIoError;
    case ENOTDIR:
      return error::kPathNotFound;
    case ENOENT:
      // The input's directories were all found when its name was resolved, so only the file
      // itself can be missing; a new output's only missing piece can be a directory.
      if (action == FileAction::kOpenInput) return error::kFileNotFound;
      return creating || action == FileAction::kReplace ? error::kPathNotFound
                                                        : error::kDeviceIoError;
    case ENAMETOOLONG:
    case ELOOP:
      // A name no file can stand behind: too long, or links that lead round in a circle.
      return error::kBadFileName;
    default:
      return error::kDeviceIoError;
  }
}

void RaiseErrno(int errno_value, FileAction action, std::string_view subject) {
  RaiseError(NumberedError(ErrorForErrno(errno_value, action), errno_value, std::string(subject)));
}

}  // namespace vorn
