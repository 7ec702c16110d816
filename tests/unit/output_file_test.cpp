// The checked, buffered output: records of an output of many buffers, some of them written
// behind the program, reach the file whole and in order, and a failure there is reported.
#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/raised.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using testing::NumberRaisedBy;
using testing::ReadFile;
using testing::TempDir;

// Record `i`: its number and a run of letters, of lengths that do not divide a buffer.
std::string Record(int i) {
  return std::to_string(i) + ':' + std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26) +
         '\n';
}

constexpr int kRecords = 60000;  // about ten buffers

TEST(OutputFile, WritesRecordsOfManyBuffersWholeAndInOrder) {
  TempDir dir;
  const std::string path = (dir / "out").string();
  OutputFile out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), "out");
  std::string expected;
  for (int i = 0; i < kRecords; ++i) {
    const std::string record = Record(i);
    out.Append(record);
    expected += record;
    // A flush in between, as the loop makes before it raises: a write of its own.
    if (i == kRecords / 2) out.Flush();
  }
  out.Close();
  ASSERT_GT(expected.size(), 4 * OutputFile::kBufferSize);
  EXPECT_EQ(ReadFile(dir / "out"), expected);
}

TEST(OutputFile, AWriteThatFailsBehindIsRaisedAtTheLatestByClose) {
  // /dev/full refuses every write with ENOSPC: a full disk, 61.
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  OutputFile out(fd, "full");
  const ErrorNumber raised = NumberRaisedBy([&] {
    for (int i = 0; i < kRecords; ++i) out.Append(Record(i));
    out.Close();
  });
  EXPECT_EQ(raised, 61);
}

TEST(OutputFile, SettlingRaisesAWriteThatFailedBehind) {
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  WritesBehind behind;
  OutputFile out(fd, "full", &behind);
  // Two buffers' worth: the first is handed to the writing thread, which fails it.
  const std::string record(1000, 'x');
  EXPECT_EQ(NumberRaisedBy([&] {
              for (std::size_t n = 0; n < 2 * OutputFile::kBufferSize / record.size(); ++n) {
                out.Append(record);
              }
              behind.Settle();
            }),
            61);
  // Raised once: what follows the failure does not raise it again.
  EXPECT_EQ(NumberRaisedBy([&] { behind.Settle(); }), 0);
}

// A failure that ends the run while a write behind it has failed: the write came first, and
// is what the run reports, once the output has been abandoned on the way out.
TEST(OutputFile, AWriteThatFailedBehindIsReportedBeforeTheFailureThatEndedTheRun) {
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  WritesBehind behind;
  const NumberedError later(error::kInputPastEnd, 0, "input");
  {
    OutputFile out(fd, "full", &behind);
    const std::string record(1000, 'x');
    for (std::size_t n = 0; n < 2 * OutputFile::kBufferSize / record.size(); ++n) {
      out.Append(record);
    }
  }
  EXPECT_EQ(behind.FirstFailure(later).number(), error::kDiskFull);
  EXPECT_EQ(behind.FirstFailure(later).subject(), "full");

  // Without a failed write the failure itself is reported.
  WritesBehind quiet;
  EXPECT_EQ(quiet.FirstFailure(later).number(), error::kInputPastEnd);
}

}  // namespace
}  // namespace vorn
