#include "platform/job_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/numbered_error.h"
#include "platform/output_name.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The file an input would read back what an output writes in: the output's own when it
// keeps what is written (a regular file) or hands it to the next reader (a FIFO), and
// nothing for a terminal, a socket or another device, whose reader is someone else.
std::optional<FileIdentity> ReadBackIdentity(const struct stat& status) {
  if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) return std::nullopt;
  return IdentityOf(status);
}

// The same file as a destination of a job's output, when an input could be it.
std::vector<OutputDestination> DestinationOf(const struct stat& status) {
  if (!ReadBackIdentity(status)) return {};
  return {{IdentityOf(status), S_ISREG(status.st_mode) && status.st_size == 0}};
}

// What standard output writes; nothing when it is closed. Any other failure to tell raises:
// an output is never taken for another file on a guess.
std::optional<struct stat> StandardOutputStatus(const std::string& name) {
  struct stat status {};
  if (sys::Fstat(STDOUT_FILENO, &status) == 0) return status;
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
                     std::vector<OutputDestination> destinations,
                     std::optional<ReplacementFile> replacement)
    : replacement_(std::move(replacement)),
      file_(std::move(file)),
      identity_(identity),
      destinations_(std::move(destinations)) {}

JobOutput JobOutput::Replacement(const std::string& path, int original,
                                 const struct stat* original_status, const std::string& name,
                                 WritesBehind& behind) {
  std::vector<OutputDestination> destinations;
  // Whatever the original holds, it is written into by no one while the job reads: the new
  // version takes its place only when the job is done.
  if (original_status != nullptr) destinations.push_back({IdentityOf(*original_status), true});
  ReplacementFile replacement = ReplacementFile::Beside(path, original, name);
  const int fd = replacement.TakeDescriptor();
  OutputFile file(fd, name, &behind);
  // The new version is the job's own from its start; an input can reach it only while it
  // has a name.
  if (!replacement.temporary_path().empty()) {
    struct stat status {};
    if (sys::Fstat(fd, &status) != 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
    destinations.push_back({IdentityOf(status), true});
  }
  return {std::move(file), std::nullopt, std::move(destinations), std::move(replacement)};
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

  const std::optional<struct stat> screen = StandardOutputStatus(name);
  if (screen && IdentityOf(*screen) == identity) RaiseError(error::kFileAlreadyOpen, name);
  if (identity == input.identity()) {
    if (rule == SameFileRule::kRefuse || !S_ISREG(status.st_mode)) {
      RaiseError(error::kFileAlreadyOpen, name);
    }
    return Replacement(CanonicalPath(path), output.Release(), &status, name, behind);
  }
  // Only now is an old output emptied.
  if (S_ISREG(status.st_mode) && status.st_size > 0 && sys::Ftruncate(fd, 0) != 0) {
    RaiseErrno(errno, FileAction::kCreateOutput, name);
  }
  return {OutputFile(output.Release(), std::move(name), &behind), ReadBackIdentity(status),
          DestinationOf(status)};
}

JobOutput JobOutput::Replacing(const std::string& path, std::string name, WritesBehind& behind) {
  if (const std::optional<int> number = DescriptorNamed(path, name)) {
    return ThroughDescriptor(*number, std::move(name), behind);
  }
  const int fd = sys::Open(path.c_str(), O_WRONLY);
  if (fd < 0) {
    if (errno != ENOENT) RaiseErrno(errno, FileAction::kCreateOutput, name);
    std::string target = LinkTarget(path, name);
    return Replacement(target, -1, nullptr, name, behind);
  }
  Descriptor output(fd);
  struct stat status {};
  if (sys::Fstat(fd, &status) != 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
  if (!S_ISREG(status.st_mode)) {
    return {OutputFile(output.Release(), std::move(name), &behind), ReadBackIdentity(status),
            DestinationOf(status)};
  }
  return Replacement(CanonicalPath(path), output.Release(), &status, name, behind);
}

JobOutput JobOutput::ThroughDescriptor(int number, std::string name, WritesBehind& behind) {
  Descriptor output(DuplicateForWriting(number, name));
  struct stat status {};
  if (sys::Fstat(output.get(), &status) != 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
  return {OutputFile(output.Release(), std::move(name), &behind), ReadBackIdentity(status),
          DestinationOf(status)};
}

JobOutput JobOutput::StandardOutput(WritesBehind& behind) {
  const std::optional<struct stat> status = StandardOutputStatus("standard output");
  return {OutputFile::StandardOutput(&behind), status ? ReadBackIdentity(*status) : std::nullopt,
          status ? DestinationOf(*status) : std::vector<OutputDestination>{}};
}

std::optional<FileIdentity> StandardOutputReadBack() {
  const std::optional<struct stat> status = StandardOutputStatus("standard output");
  return status ? ReadBackIdentity(*status) : std::nullopt;
}

std::optional<FileIdentity> StandardErrorFile() noexcept {
  struct stat status {};
  if (sys::Fstat(STDERR_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return IdentityOf(status);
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
