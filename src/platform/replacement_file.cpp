#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/numbered_error.h"
#include "platform/signal_cleanup.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

constexpr int kMaxAttempts = 100;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The directory that DirectoryOf gives, as a name of its own.
std::string DirectoryNamed(const std::string& directory) {
  if (directory.empty()) return ".";
  return directory.size() > 1 ? directory.substr(0, directory.size() - 1) : directory;
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The NUL-separated names of a file's extended attributes.
std::vector<std::string> AttributeNames(int fd, const std::string& name) {
  for (int attempt = 0;; ++attempt) {
    const ssize_t size = sys::ListAttributes(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return {};
      RaiseErrno(errno, FileAction::kCreateOutput, name);
    }
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = sys::ListAttributes(fd, names.data(), names.size());
    if (got < 0) {
      // Grown since it was measured: measure again.
      if (errno == ERANGE && attempt < kMaxAttempts) continue;
      RaiseErrno(errno, FileAction::kCreateOutput, name);
    }
    std::vector<std::string> result;
    for (std::size_t start = 0; start < static_cast<std::size_t>(got);) {
      const std::string piece(names.data() + start);
      start += piece.size() + 1;
      result.push_back(piece);
    }
    return result;
  }
}

std::vector<char> AttributeValue(int fd, const std::string& attribute, const std::string& name) {
  for (int attempt = 0;; ++attempt) {
    const ssize_t size = sys::GetAttribute(fd, attribute.c_str(), nullptr, 0);
    if (size < 0) RaiseErrno(errno, FileAction::kCreateOutput, name);
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = sys::GetAttribute(fd, attribute.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE || attempt >= kMaxAttempts) {
      RaiseErrno(errno, FileAction::kCreateOutput, name);
    }
  }
}

// Whether this user may not set or remove an attribute: the old file must then be copied
// over instead.
bool RefusedToThisUser(int errno_value) {
  return errno_value == EPERM || errno_value == EACCES || errno_value == ENOTSUP;
}

// Gives `to` exactly the extended attributes of `from`; false when this user may not.
bool CopyAttributes(int from, int to, const std::string& name) {
  const std::vector<std::string> wanted = AttributeNames(from, name);
  // A new file may have been given attributes of its own (a directory's default ACL).
  for (const std::string& present : AttributeNames(to, name)) {
    bool keep = false;
    for (const std::string& attribute : wanted) keep = keep || attribute == present;
    if (keep) continue;
    if (sys::RemoveAttribute(to, present.c_str()) != 0) {
      if (RefusedToThisUser(errno)) return false;
      RaiseErrno(errno, FileAction::kCreateOutput, name);
    }
  }
  for (const std::string& attribute : wanted) {
    const std::vector<char> value = AttributeValue(from, attribute, name);
    if (sys::SetAttribute(to, attribute.c_str(), value.data(), value.size()) != 0) {
      if (RefusedToThisUser(errno)) return false;
      RaiseErrno(errno, FileAction::kCreateOutput, name);
    }
  }
  return true;
}

}  // namespace

std::string ReplacementFile::TemporaryName(const std::string& base, int attempt, bool bare) {
  std::string suffix = std::string(".vorn-")
                           .append(std::to_string(sys::ProcessId()))
                           .append("-")
                           .append(std::to_string(attempt));
  if (bare) return suffix;
  std::size_t kept = base.size();
  if (1 + kept + suffix.size() > NAME_MAX) {
    kept = NAME_MAX - 1 - suffix.size();
    // Never inside a UTF-8 character, so that the name still reads in a listing.
    while (kept > 0 && (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80) --kept;
  }
  return std::string(".").append(base, 0, kept).append(suffix);
}

ReplacementFile::ReplacementFile(std::string target, std::string name) noexcept
    : target_(std::move(target)), name_(std::move(name)) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      name_(std::move(other.name_)),
      temporary_(std::move(other.temporary_)),
      temporary_fd_(std::exchange(other.temporary_fd_, -1)),
      unnamed_fd_(std::exchange(other.unnamed_fd_, -1)),
      original_fd_(std::exchange(other.original_fd_, -1)),
      original_length_(other.original_length_),
      replaces_(other.replaces_),
      copy_over_(other.copy_over_),
      done_(std::exchange(other.done_, true)) {}

ReplacementFile::~ReplacementFile() {
  if (temporary_fd_ >= 0) sys::Close(temporary_fd_);
  if (unnamed_fd_ >= 0) sys::Close(unnamed_fd_);
  if (original_fd_ >= 0) sys::Close(original_fd_);
  if (!done_ && !temporary_.empty()) {
    sys::Unlink(temporary_.c_str());
    SignalCleanup::RemoveOnSignal("");
  }
}

ReplacementFile ReplacementFile::Beside(const std::string& target, int original, std::string name) {
  ReplacementFile file(target, std::move(name));
  file.original_fd_ = original;
  file.done_ = true;  // nothing to remove yet
  struct stat status {};
  if (original >= 0 && sys::Fstat(original, &status) != 0)
    file.Fail(errno, FileAction::kCreateOutput, false);

  // Until it is complete, the new file is this user's alone.
  const mode_t mode = original >= 0 ? 0600 : 0666;
  const std::string directory = DirectoryOf(target);
  const int fd = sys::OpenUnnamed(DirectoryNamed(directory).c_str(), O_WRONLY, mode);
  if (fd >= 0) {
    file.temporary_fd_ = fd;
    file.done_ = false;
    file.unnamed_fd_ = sys::Duplicate(fd);
    if (file.unnamed_fd_ < 0) file.Fail(errno, FileAction::kCreateOutput, false);
  } else if (sys::LacksUnnamedFiles(errno)) {
    file.OpenNamed(directory, BaseOf(target), mode);
  } else {
    file.Fail(errno, FileAction::kCreateOutput, false);
  }
  if (original >= 0) {
    file.replaces_ = true;
    file.original_length_ = static_cast<std::uint64_t>(status.st_size);
    file.GiveOriginalsOwnership(status);
  }
  return file;
}

void ReplacementFile::OpenNamed(const std::string& directory, const std::string& base,
                                mode_t mode) {
  bool bare = false;
  for (int attempt = 0;; ++attempt) {
    std::string path = directory + TemporaryName(base, attempt, bare);
    const int fd = sys::Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      temporary_ = std::move(path);
      temporary_fd_ = fd;
      done_ = false;
      SignalCleanup::RemoveOnSignal(temporary_);
      return;
    }
    // A file system whose names are shorter, or a path near the longest: without the name.
    if (errno == ENAMETOOLONG && !bare) {
      bare = true;
      continue;
    }
    if (errno != EEXIST || attempt >= kMaxAttempts) Fail(errno, FileAction::kCreateOutput, false);
  }
}

void ReplacementFile::GiveOriginalsOwnership(const struct stat& original) {
  // A rename would part the file from its other names.
  if (original.st_nlink > 1) {
    copy_over_ = true;
    return;
  }
  struct stat mine {};
  if (sys::Fstat(temporary_fd_, &mine) != 0) Fail(errno, FileAction::kCreateOutput, false);
  if ((mine.st_uid != original.st_uid || mine.st_gid != original.st_gid) &&
      sys::Fchown(temporary_fd_, original.st_uid, original.st_gid) != 0) {
    if (errno != EPERM) Fail(errno, FileAction::kCreateOutput, false);
    copy_over_ = true;
    return;
  }
  // After the owner, which clears the set-user-ID and set-group-ID bits.
  if (sys::Fchmod(temporary_fd_, original.st_mode & 07777) != 0) {
    Fail(errno, FileAction::kCreateOutput, false);
  }
  if (!CopyAttributes(original_fd_, temporary_fd_, name_)) copy_over_ = true;
}

int ReplacementFile::TakeDescriptor() noexcept { return std::exchange(temporary_fd_, -1); }

void ReplacementFile::Fail(int errno_value, FileAction action, bool original_touched) {
  if (original_touched) {
    // The old version is gone in part; the complete new one must not go too.
    done_ = true;
    SignalCleanup::RemoveOnSignal("");
    RaiseError(NumberedError(ErrorForErrno(errno_value, action), errno_value, name_,
                             "the complete new version is kept in " + temporary_));
  }
  RaiseErrno(errno_value, action, name_);
}

void ReplacementFile::Name() {
  if (unnamed_fd_ < 0) return;  // named from the start
  const std::string directory = DirectoryOf(target_);
  const std::string base = BaseOf(target_);
  bool bare = false;
  for (int attempt = 0;; ++attempt) {
    std::string path = directory + TemporaryName(base, attempt, bare);
    // The name and its removal on a signal come together: a name a signal found before it
    // could be removed would stay, and one not yet made may be another's.
    const EndingSignalsHeld held;
    if (sys::LinkDescriptor(unnamed_fd_, path.c_str()) == 0) {
      temporary_ = std::move(path);
      SignalCleanup::RemoveOnSignal(temporary_);
      break;
    }
    if (errno == ENAMETOOLONG && !bare) {
      bare = true;
      continue;
    }
    if (errno != EEXIST || attempt >= kMaxAttempts) Fail(errno, FileAction::kCreateOutput, false);
  }
  if (sys::Close(std::exchange(unnamed_fd_, -1)) != 0) Fail(errno, FileAction::kClose, false);
}

void ReplacementFile::Commit() {
  if (copy_over_) {
    Name();
    CopyOver();
    return;
  }
  // Nothing was written through it; it only had to show that the user may write the file.
  if (original_fd_ >= 0 && sys::Close(std::exchange(original_fd_, -1)) != 0) {
    Fail(errno, FileAction::kClose, false);
  }
  // A file where there was none takes the target's name at once, without one of its own
  // first, unless a file has come there meanwhile: that one is replaced, as a rename would.
  if (!replaces_ && unnamed_fd_ >= 0) {
    if (sys::LinkDescriptor(unnamed_fd_, target_.c_str()) == 0) {
      done_ = true;
      if (sys::Close(std::exchange(unnamed_fd_, -1)) != 0) {
        RaiseErrno(errno, FileAction::kClose, name_);
      }
      return;
    }
    if (errno != EEXIST) Fail(errno, FileAction::kCreateOutput, false);
  }
  Name();
  if (sys::Rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(errno, FileAction::kReplace, false);
  }
  done_ = true;
  SignalCleanup::RemoveOnSignal("");
}

void ReplacementFile::CopyOver() {
  const int reader = sys::Open(temporary_.c_str(), O_RDONLY);
  if (reader < 0) Fail(errno, FileAction::kOpenInput, false);
  const auto close_reader = [&] { sys::Close(reader); };
  struct stat status {};
  if (sys::Fstat(reader, &status) != 0) {
    const int saved = errno;
    close_reader();
    Fail(saved, FileAction::kRead, false);
  }
  const auto length = static_cast<std::uint64_t>(status.st_size);
  // Room for the longer new version is claimed before the old one is touched, so that a
  // full disk leaves it whole.
  if (length > original_length_ && sys::Reserve(original_fd_, static_cast<off_t>(length)) != 0 &&
      errno != EOPNOTSUPP) {
    const int saved = errno;
    close_reader();
    Fail(saved, FileAction::kWrite, false);
  }

  const auto buffer = std::make_unique<char[]>(std::size_t{64} * 1024);
  // From the first byte written over the old file until the temporary file is gone, a
  // signal to end waits: the old file is then whole, new, and alone.
  const EndingSignalsHeld held;
  off_t offset = 0;
  for (;;) {
    const ssize_t got = sys::Read(reader, buffer.get(), std::size_t{64} * 1024);
    if (got < 0) {
      const int saved = errno;
      close_reader();
      Fail(saved, FileAction::kRead, offset > 0);
    }
    if (got == 0) break;
    if (offset == 0) SignalCleanup::RemoveOnSignal("");  // from here on the new version stays
    if (sys::WriteAllAt(original_fd_, buffer.get(), static_cast<std::size_t>(got), offset) < 0) {
      const int saved = errno;
      close_reader();
      Fail(saved, FileAction::kWrite, true);
    }
    offset += got;
  }
  const bool touched = offset > 0 || length != original_length_;
  if (sys::Close(reader) != 0) Fail(errno, FileAction::kClose, touched);
  if (sys::Ftruncate(original_fd_, static_cast<off_t>(length)) != 0) {
    Fail(errno, FileAction::kWrite, touched);
  }
  if (sys::Fsync(original_fd_) != 0) Fail(errno, FileAction::kWrite, touched);
  if (sys::Close(std::exchange(original_fd_, -1)) != 0) Fail(errno, FileAction::kClose, touched);
  done_ = true;
  SignalCleanup::RemoveOnSignal("");
  if (sys::Unlink(temporary_.c_str()) != 0) RaiseErrno(errno, FileAction::kReplace, temporary_);
}

}  // namespace vorn
