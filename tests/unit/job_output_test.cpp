// Opening a job's output: which file it is, decided on the open files before anything in it
// changes, and what a failure leaves behind.
#include "platform/job_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/numbered_error.h"
#include "support/raised.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The empty braces become a default-constructed iterator, which marks the end, so the distance is
// the count of entries directly in the folder. Subfolders are not entered.
std::size_t FilesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(JobOutput, EmptiesAnOldOutputOnlyAfterItIsKnownToBeAnotherFile) {
  WritesBehind behind;
  TempDir dir;
  WriteFile(dir / "in", "input");
  // Longer than the "new" written below, so an output that was overwritten without being emptied
  // would show by its leftover tail.
  WriteFile(dir / "out", "an older and longer output");
  InputFile input = InputFile::Open((dir / "in").string());
  JobOutput output =
      JobOutput::ForInput(input, (dir / "out").string(), SameFileRule::kRefuse, "OUT", behind);
  output.file().Append("new");
  output.Close();
  EXPECT_EQ(ReadFile(dir / "out"), "new");
  EXPECT_EQ(ReadFile(dir / "in"), "input");
}

TEST(JobOutput, RefusesItsOwnInputUnlessItMayReplaceIt) {
  WritesBehind behind;
  TempDir dir;
  WriteFile(dir / "list", "input");
  // A hard link gives the same file a second path. Comparing names would miss it, so the second
  // round passes only if the identity of the files decides.
  fs::create_hard_link(dir / "list", dir / "other name");
  InputFile input = InputFile::Open((dir / "list").string());
  for (const char* name : {"list", "other name"}) {
    EXPECT_EQ(testing::NumberRaisedBy([&] {
                JobOutput::ForInput(input, (dir / name).string(), SameFileRule::kRefuse, name,
                                    behind);
              }),
              error::kFileAlreadyOpen)
        << name;
  }
  // A read-only input too: the refusal is 55, not the refused open.
  fs::permissions(dir / "list", fs::perms::owner_read);
  // Root opens files whatever their permission bits, so only an ordinary user can meet a refused
  // open here.
  if (::geteuid() != 0) {
    EXPECT_EQ(testing::NumberRaisedBy([&] {
                JobOutput::ForInput(input, (dir / "list").string(), SameFileRule::kRefuse, "L",
                                    behind);
              }),
              error::kFileAlreadyOpen);
  }
  EXPECT_EQ(ReadFile(dir / "list"), "input");
}

TEST(JobOutput, ReplacesItsOwnInputOnlyWhenTheJobIsDone) {
  WritesBehind behind;
  TempDir dir;
  WriteFile(dir / "list", "old list");
  fs::permissions(dir / "list", fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::others_read);
  InputFile input = InputFile::Open((dir / "list").string());
  JobOutput output =
      JobOutput::ForInput(input, (dir / "list").string(), SameFileRule::kReplace, "LIST", behind);
  output.file().Append("the new list");
  output.file().Flush();
  EXPECT_EQ(ReadFile(dir / "list"), "old list");
  EXPECT_EQ(FilesIn(dir.path()), 1u);  // the new one is written beside it, without a name
  output.Close();
  EXPECT_EQ(ReadFile(dir / "list"), "the new list");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_EQ(fs::status(dir / "list").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read |
                                                        fs::perms::others_read);
}

TEST(JobOutput, AFailureKeepsWhatAPlainOutputHadAndLeavesAReplacedInputAsItWas) {
  WritesBehind behind;
  TempDir dir;
  WriteFile(dir / "in", "input");
  WriteFile(dir / "list", "old list");
  InputFile input = InputFile::Open((dir / "in").string());
  InputFile list = InputFile::Open((dir / "list").string());
  try {
    // Both outputs are declared inside the try block and neither is closed, so the throw destroys
    // them before the handler runs. The checks below therefore see what destruction alone leaves
    // on disk.
    JobOutput plain =
        JobOutput::ForInput(input, (dir / "out").string(), SameFileRule::kRefuse, "OUT", behind);
    JobOutput replacement =
        JobOutput::ForInput(list, (dir / "list").string(), SameFileRule::kReplace, "LIST", behind);
    plain.file().Append("pending entry");
    replacement.file().Append("pending entry");
    throw std::runtime_error("a failure on the way to the trap");
  } catch (const std::runtime_error&) {
  }
  // The test neither flushed nor closed this output, so its buffered text reached the file while
  // the exception unwound.
  EXPECT_EQ(ReadFile(dir / "out"), "pending entry");
  EXPECT_EQ(ReadFile(dir / "list"), "old list");
  EXPECT_EQ(FilesIn(dir.path()), 3u);  // in, out, list: no temporary file left
}

// Points standard output at `path` for the life of the object.
class StandardOutputTo {
 public:
  // The file must exist already, as it is opened without O_CREAT, and O_APPEND without O_TRUNC
  // leaves its text alone. Flushing before dup2 sends what stdio still holds to the old standard
  // output rather than into the file.
  explicit StandardOutputTo(const fs::path& path)
      : saved_(::dup(STDOUT_FILENO)), file_(::open(path.c_str(), O_WRONLY | O_APPEND)) {
    ::fflush(stdout);
    ::dup2(file_, STDOUT_FILENO);
  }
  // Standard output is put back first, which also drops its hold on the file; then the two spare
  // descriptors are closed.
  ~StandardOutputTo() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(file_);
  }
  // A copy would restore and close the same descriptors a second time.
  StandardOutputTo(const StandardOutputTo&) = delete;
  StandardOutputTo& operator=(const StandardOutputTo&) = delete;

 private:
  int saved_;
  int file_;
};

TEST(JobOutput, RefusesTheFileThatStandardOutputWritesBeforeEmptyingIt) {
  WritesBehind behind;
  TempDir dir;
  WriteFile(dir / "in", "input");
  WriteFile(dir / "screen", "what the screen wrote");
  InputFile input = InputFile::Open((dir / "in").string());
  ErrorNumber number = 0;
  {
    // The inner block ends the redirection before the checks, so a failure message from them goes
    // to the real standard output and not into the file being compared.
    const StandardOutputTo redirected(dir / "screen");
    number = testing::NumberRaisedBy([&] {
      JobOutput::ForInput(input, (dir / "screen").string(), SameFileRule::kRefuse, "S", behind);
    });
  }
  EXPECT_EQ(number, error::kFileAlreadyOpen);
  EXPECT_EQ(ReadFile(dir / "screen"), "what the screen wrote");
}

}  // namespace
}  // namespace vorn
