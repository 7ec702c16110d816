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
using testing::TempDir;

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
    const std::string target = (dir / c.name).string();
    const ReplacementFile file = ReplacementFile::Beside(target, -1, c.name);
    const fs::path temporary = file.temporary_path();
    EXPECT_EQ(temporary.parent_path(), dir.path()) << c.what;
    EXPECT_EQ(temporary.filename().string(), "." + c.kept + suffix) << c.what;
    EXPECT_TRUE(fs::exists(temporary)) << c.what;
  }
  // Each was removed with its object, as nothing took the target's place.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 0);
}

}  // namespace
}  // namespace vorn
