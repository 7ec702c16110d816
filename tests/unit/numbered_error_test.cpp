/*
 * Checks the translation of errno values into the old numbered errors, which depends on the file
 * action under way as well as on the errno.
 */
#include "platform/numbered_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vorn {
namespace {

TEST(ErrorForErrno, GivesTheOldSystemsNumbers) {
  using A = FileAction;
  struct Case {
    int errno_value;
    FileAction action;
    ErrorNumber expected;
  };
  // The same errno recurs with different actions: ENOSPC is 67 when creating an output, 61 when
  // writing or closing, and 57 when opening an input, reading or replacing. ENOENT is 53 for an
  // input but 76 for an output.
  const Case cases[] = {
      {EACCES, A::kOpenInput, 75},
      {EPERM, A::kCreateOutput, 75},
      {EROFS, A::kCreateOutput, 75},
      {EISDIR, A::kOpenInput, 75},
      {EBUSY, A::kCreateOutput, 70},
      {ETXTBSY, A::kCreateOutput, 70},
      {EMFILE, A::kOpenInput, 67},
      {ENFILE, A::kCreateOutput, 67},
      {ENOSPC, A::kCreateOutput, 67},
      {EDQUOT, A::kCreateOutput, 67},
      {ENOSPC, A::kWrite, 61},
      {EDQUOT, A::kWrite, 61},
      {EFBIG, A::kWrite, 61},
      {ENOSPC, A::kClose, 61},
      {EFBIG, A::kClose, 61},
      {ENOSPC, A::kOpenInput, 57},
      {ENOSPC, A::kRead, 57},
      {ENOSPC, A::kReplace, 57},
      {ENOTDIR, A::kOpenInput, 76},
      {ENOTDIR, A::kCreateOutput, 76},
      {ENOENT, A::kOpenInput, 53},
      {ENOENT, A::kCreateOutput, 76},
      {ENAMETOOLONG, A::kCreateOutput, 64},
      {EIO, A::kRead, 57},
      {EIO, A::kWrite, 57},
      {EINVAL, A::kRead, 57},
      {ELOOP, A::kOpenInput, 64},
      {ELOOP, A::kCreateOutput, 64},
      {ELOOP, A::kLookUp, 64},
  };
  for (const Case& c : cases) {
    // Both values go into the message, since an errno alone does not tell which row failed.
    EXPECT_EQ(ErrorForErrno(c.errno_value, c.action), c.expected)
        << "errno " << c.errno_value << ", action " << static_cast<int>(c.action);
  }
}

}  // namespace
}  // namespace vorn
