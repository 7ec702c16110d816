#include "platform/job_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/numbered_error.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Which file standard output writes; nothing when it is closed. Any other failure to tell
// raises: an output is never taken for another file on a guess.
std::optional<FileIdentity> StandardOutputIdentity(const std::string& name) {
  struct stat status {};
  if (sys::Fstat(STDOUT_FILENO, &status) == 0) return IdentityOf(status);
  if (errno == EBADF) return std::nullopt;
  RaiseErrno(errno, FileAction::kCreateOutput, name);
}

// `path` with every symbolic link followed, so that replacing the file replaces the one
// the links lead to.
std::string CanonicalPath(const std::string& path) {
  char* resolved = sys::RealPath(path.c_str());
  if (resolved == nullptr) return path;
  std::string canonical(resolved);
  std::free(resolved);
  return canonical;
}

// Where a link that leads nowhere (yet) leads: the links followed one by one, however many
// there are in a row; `path` itself when it is no link. The file made there is the one the
// links then reach, as opening the name for writing would have made it.
std::string LinkTarget(const std::string& path, const std::string& name) {
  constexpr int kMostLinks = 40;  // as the host allows in one name
  std::string at = path;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    struct stat status {};
    if (sys::Lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = sys::ReadLink(at.c_str(), target.data(), target.size());
    if (length < 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
    if (static_cast<std::size_t>(length) == target.size()) {
      RaiseErrno(ENAMETOOLONG, FileAction::kCreateOutput, name);
    }
    target.resize(static_cast<std::size_t>(length));
    if (!target.starts_with('/')) {
      const std::size_t slash = at.rfind('/');
      if (slash != std::string::npos) target.insert(0, at, 0, slash + 1);
    }
    at = std::move(target);
  }
  RaiseErrno(ELOOP, FileAction::kCreateOutput, name);
}

// A descriptor closed on the way out unless it was handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) sys::Close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const noexcept { return fd_; }
  int Release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

JobOutput::JobOutput(OutputFile file, std::optional<FileIdentity> identity,
                     std::optional<ReplacementFile> replacement)
    : replacement_(std::move(replacement)), file_(std::move(file)), identity_(identity) {}

JobOutput JobOutput::Replacement(const std::string& path, int original, std::string name,
                                 WritesBehind& behind) {
  ReplacementFile replacement = ReplacementFile::Beside(path, original, name);
  const int fd = replacement.TakeDescriptor();
  return {OutputFile(fd, std::move(name), &behind), std::nullopt, std::move(replacement)};
}

JobOutput JobOutput::ForInput(const InputFile& input, const std::string& path, SameFileRule rule,
                              std::string name, WritesBehind& behind) {
  const int fd = sys::Open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  if (fd < 0) {
    const int saved = errno;
    // An export onto its own input is refused as such even when the input is read-only.
    struct stat status {};
    if (rule == SameFileRule::kRefuse && sys::Stat(path.c_str(), &status) == 0 &&
        IdentityOf(status) == input.identity()) {
      RaiseError(error::kFileAlreadyOpen, name);
    }
    RaiseErrno(saved, FileAction::kCreateOutput, name);
  }
  Descriptor output(fd);
  struct stat status {};
  if (sys::Fstat(fd, &status) != 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
  const FileIdentity identity = IdentityOf(status);

  if (identity == StandardOutputIdentity(name)) RaiseError(error::kFileAlreadyOpen, name);
  if (identity == input.identity()) {
    if (rule == SameFileRule::kRefuse || !S_ISREG(status.st_mode)) {
      RaiseError(error::kFileAlreadyOpen, name);
    }
    return Replacement(CanonicalPath(path), output.Release(), std::move(name), behind);
  }
  // Only now is an old output emptied.
  if (S_ISREG(status.st_mode) && status.st_size > 0 && sys::Ftruncate(fd, 0) != 0) {
    RaiseErrno(errno, FileAction::kCreateOutput, name);
  }
  return {OutputFile(output.Release(), std::move(name), &behind), identity};
}

JobOutput JobOutput::Replacing(const std::string& path, std::string name, WritesBehind& behind) {
  const int fd = sys::Open(path.c_str(), O_WRONLY);
  if (fd < 0) {
    if (errno != ENOENT) RaiseErrno(errno, FileAction::kCreateOutput, name);
    std::string target = LinkTarget(path, name);
    return Replacement(target, -1, std::move(name), behind);
  }
  Descriptor output(fd);
  struct stat status {};
  if (sys::Fstat(fd, &status) != 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
  if (!S_ISREG(status.st_mode)) {
    return {OutputFile(output.Release(), std::move(name), &behind), IdentityOf(status)};
  }
  return Replacement(CanonicalPath(path), output.Release(), std::move(name), behind);
}

JobOutput JobOutput::StandardOutput(WritesBehind& behind) {
  return {OutputFile::StandardOutput(&behind), StandardOutputIdentity("standard output")};
}

void JobOutput::Close() {
  if (!replacement_) {
    file_.Close();
    return;
  }
  // A replacement must be on the disk before it takes the old file's place.
  file_.Sync();
  file_.Close();
  replacement_->Commit();
}

}  // namespace vorn
