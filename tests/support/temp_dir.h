#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vorn::testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
// Whether some process holds a file of `directory` that has no name: a new version of a file
// while it is written (see ReplacementFile).
bool UnnamedFileOpenIn(const std::filesystem::path& directory);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vorn::testing
