// The temporary file beside a file that is being replaced: its name fits beside a name of
// any length, and reads as the file it stands for.
#include "platform/replacement_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(ReplacementFile, TheTemporaryNameFitsBesideANameOfAnyLengthAndIsCutBetweenCharacters) {
  TempDir dir;
  const std::string suffix = ".vorn-" + std::to_string(::getpid()) + "-0";
  // The longest piece of the name that fits before the suffix, after the leading dot.
  const std::size_t room = NAME_MAX - 1 - suffix.size();
  struct Case {
    const char* what;
    std::string name;
    std::string kept;  // what of the name the temporary name holds
  };
  const Case cases[] = {
      {"a short name, whole", "list.csv", "list.csv"},
      {"a name that just fits, whole", std::string(room, 'n'), std::string(room, 'n')},
      {"one byte longer, cut", std::string(room + 1, 'n'), std::string(room, 'n')},
      {"the cut inside a two-byte character, before it",
       std::string(room - 1, 'n') + "\xC3\xA9.csv", std::string(room - 1, 'n')},
      {"the cut inside a three-byte character, before it",
       std::string(room - 2, 'n') + "\xE2\x82\xAC.csv", std::string(room - 2, 'n')},
      {"the cut right after a character, after it", std::string(room - 2, 'n') + "\xC3\xA9.csv",
       std::string(room - 2, 'n') + "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    const std::string name = ReplacementFile::TemporaryName(c.name, 0, false);
    EXPECT_EQ(name, "." + c.kept + suffix) << c.what;
    // The file system takes it.
    const fs::path temporary = dir / name;
    WriteFile(temporary, "");
    EXPECT_TRUE(fs::exists(temporary)) << c.what;
    fs::remove(temporary);
  }
  EXPECT_EQ(ReplacementFile::TemporaryName("list.csv", 3, true),
            ".vorn-" + std::to_string(::getpid()) + "-3");
}

// The new version has no name while it is written, so that nothing of it can be left behind,
// and takes the target's once it is committed; a version never committed is gone with its
// object.
TEST(ReplacementFile, TheNewVersionHasNoNameUntilItTakesTheTargetsPlace) {
  TempDir dir;
  const std::string target = (dir / "list.csv").string();
  {
    ReplacementFile abandoned = ReplacementFile::Beside(target, -1, "list.csv");
    ASSERT_EQ(::write(abandoned.TakeDescriptor(), "old", 3), 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 0);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 0);
  ReplacementFile file = ReplacementFile::Beside(target, -1, "list.csv");
  const int fd = file.TakeDescriptor();
  ASSERT_EQ(::write(fd, "new", 3), 3);
  ASSERT_EQ(::close(fd), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 0);
  file.Commit();
  EXPECT_EQ(ReadFile(dir / "list.csv"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace vorn
