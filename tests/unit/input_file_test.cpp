// The buffered input: a file of many buffers, read ahead of the program by a second thread,
// comes back whole and in order, with what was added after it was opened.
#include "platform/input_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

}  // namespace
}  // namespace vorn
