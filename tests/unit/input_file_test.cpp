// The buffered input: a file of many buffers, read ahead of the program by a second thread,
// comes back whole and in order, with what was added after it was opened.
#include "platform/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/numbered_error.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using testing::TempDir;
using testing::WriteFile;

std::string Pattern(std::size_t size, char salt) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + salt) % 251);
  return bytes;
}

// Everything the file gives, taken in steps of uneven sizes, by Read and by Peek.
std::string ReadAll(InputFile& input) {
  std::string got;
  char step[1024];  // the steps below go up to 1003 bytes
  for (std::size_t n = 1;; n = n % 997 + 7) {
    if (n % 2 == 0) {
      const std::size_t copied = input.Read(step, n);
      got.append(step, copied);
      if (copied < n) break;
    } else {
      const std::string_view buffered = input.Peek();
      if (buffered.empty()) break;
      const std::size_t taken = std::min(buffered.size(), n);
      got.append(buffered.substr(0, taken));
      input.Consume(taken);
    }
  }
  return got;
}

TEST(InputFile, ReadsAFileOfManyBuffersWholeAndInOrder) {
  TempDir dir;
  for (const std::size_t size : {10 * InputFile::kBufferSize + 12345, InputFile::kBufferSize + 1,
                                 5 * InputFile::kBufferSize}) {
    const std::string bytes = Pattern(size, static_cast<char>(size % 7));
    WriteFile(dir / "in", bytes);
    InputFile input = InputFile::Open((dir / "in").string());
    EXPECT_EQ(ReadAll(input), bytes) << size;
    EXPECT_EQ(input.consumed(), size);
    input.Close();
  }
}

TEST(InputFile, ReadsWhatWasAddedAfterItWasOpened) {
  TempDir dir;
  // Exactly what the reads ahead ask for: what was added is read in line after them.
  const std::string first = Pattern(4 * InputFile::kBufferSize, 'a');
  const std::string added = Pattern(InputFile::kBufferSize / 2, 'b');
  WriteFile(dir / "in", first);
  InputFile input = InputFile::Open((dir / "in").string());
  std::ofstream((dir / "in").string(), std::ios::binary | std::ios::app) << added;
  EXPECT_EQ(ReadAll(input), first + added);
}

// A file watched for change while it is read: one that changed (cut short, grown, written
// over in place, even with its time of modification set back) is a failure where its
// reading ends, at its end or at a close before it; one left alone is read as ever.
TEST(InputFile, AWatchedFileThatChangedWhileItWasReadIsAFailureWhereItsReadingEnds) {
  TempDir dir;
  const std::string bytes = Pattern(3 * InputFile::kBufferSize + 100, 'c');
  struct Case {
    const char* what;
    void (*change)(const std::filesystem::path& file);
  };
  const Case cases[] = {
      {"left alone", [](const std::filesystem::path&) {}},
      {"cut short",
       [](const std::filesystem::path& file) {
         std::filesystem::resize_file(file, InputFile::kBufferSize + 50);
       }},
      {"grown",
       [](const std::filesystem::path& file) {
         std::ofstream(file, std::ios::binary | std::ios::app) << "more";
       }},
      {"written over, its time set back",
       [](const std::filesystem::path& file) {
         const auto modified = std::filesystem::last_write_time(file);
         std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << "other";
         std::filesystem::last_write_time(file, modified);
       }},
  };
  for (const Case& c : cases) {
    const bool left_alone = std::string(c.what) == "left alone";
    for (const bool to_the_end : {true, false}) {
      const std::string where =
          std::string(c.what) + (to_the_end ? ", read to its end" : ", closed");
      WriteFile(dir / "in", bytes);
      InputFile input = InputFile::Open((dir / "in").string());
      input.RefuseChangeWhileRead();
      char first[10];
      ASSERT_EQ(input.Read(first, sizeof first), sizeof first) << where;
      c.change(dir / "in");
      try {
        if (to_the_end) ReadAll(input);
        input.Close();
        EXPECT_TRUE(left_alone) << where << ": no failure";
      } catch (const NumberedError& failure) {
        EXPECT_FALSE(left_alone) << where;
        EXPECT_EQ(failure.number(), error::kDeviceIoError) << where;
        EXPECT_EQ(failure.detail(), "it changed while it was read") << where;
      }
    }
  }
  // Not watched, a file is read as it is found, as the old command line reads it.
  WriteFile(dir / "in", bytes);
  InputFile unwatched = InputFile::Open((dir / "in").string());
  std::filesystem::resize_file(dir / "in", 100);
  EXPECT_EQ(ReadAll(unwatched).size(), 100u);
  unwatched.Close();
}

}  // namespace
}  // namespace vorn
