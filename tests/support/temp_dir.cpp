#include "support/temp_dir.h"

#include <sys/stat.h>
#include <cstdlib>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorn::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Open to every user, so that a test can run the program as an unprivileged one.
  ::chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have made parts of the tree read-only.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0777);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool UnnamedFileOpenIn(const std::filesystem::path& directory) {
  const std::string inside = std::filesystem::weakly_canonical(directory).string() + "/";
  std::error_code failure;
  for (const auto& process : std::filesystem::directory_iterator("/proc", failure)) {
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", failure)) {
      const std::string target = std::filesystem::read_symlink(fd.path(), failure).string();
      if (target.starts_with(inside) && target.ends_with(" (deleted)")) return true;
    }
  }
  return false;
}

}  // namespace vorn::testing
