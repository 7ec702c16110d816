#include "platform/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/numbered_error.h"
#include "platform/system_calls.h"

namespace vorn {

namespace {

FileState StateOf(const struct stat& status) noexcept {
  return {static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
          status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

}  // namespace

InputFile InputFile::Open(const std::string& path, std::string name) {
  // O_NONBLOCK keeps the open itself from waiting: on a device (a serial line waiting for
  // its carrier) it could wait for ever. The reads afterwards wait for data as usual.
  const int fd = sys::Open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) RaiseErrno(errno, FileAction::kOpenInput, name);
  return AdoptOpened(fd, std::move(name));
}

InputFile InputFile::OpenEntry(int directory, const std::string& entry, std::string name) {
  const int fd = sys::OpenEntry(directory, entry.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) RaiseErrno(errno, FileAction::kOpenInput, name);
  return AdoptOpened(fd, std::move(name));
}

InputFile InputFile::AdoptOpened(int fd, std::string name) {
  if (sys::MakeBlocking(fd) != 0) {
    const int saved = errno;
    sys::Close(fd);
    RaiseErrno(saved, FileAction::kOpenInput, name);
  }
  return Adopt(fd, std::move(name));
}

InputFile InputFile::StandardInput() {
  InputFile file = Adopt(STDIN_FILENO, "standard input");
  // Standard input stays open, so that a second "-" reads on from where the first ended
  // (nothing more, from a pipe) instead of failing.
  file.borrowed_ = true;
  // Its writer, if any, came before the program did: the shell's open waited for it.
  file.await_writer_ = false;
  return file;
}

std::optional<std::uint64_t> InputFile::LengthOf(const std::string& path) {
  struct stat status {};
  const int result =
      path == "-" ? sys::Fstat(STDIN_FILENO, &status) : sys::Stat(path.c_str(), &status);
  if (result != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<FileIdentity> InputFile::IdentityOf(const std::string& path) {
  struct stat status {};
  const int result =
      path == "-" ? sys::Fstat(STDIN_FILENO, &status) : sys::Stat(path.c_str(), &status);
  if (result != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

bool InputFile::IsReadableRegularFile(const std::string& path) {
  struct stat status {};
  if (path == "-" || sys::Stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  const int readable = sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (readable < 0) return false;
  sys::Close(readable);
  return true;
}

InputFile InputFile::Adopt(int fd, std::string name) {
  InputFile file(fd, std::move(name));
  struct stat status {};
  if (sys::Fstat(fd, &status) != 0) {
    const int saved = errno;
    file.fd_ = -1;
    sys::Close(fd);
    RaiseErrno(saved, FileAction::kOpenInput, file.name_);
  }
  // The host opens a directory and fails only the first read; refuse it here, before the
  // output is touched, as what it is.
  if (S_ISDIR(status.st_mode)) {
    file.fd_ = -1;
    sys::Close(fd);
    std::string folder = file.name_;
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    RaiseError(NumberedError(ErrorForErrno(EISDIR, FileAction::kOpenInput), EISDIR, file.name_,
                             "a folder, not a file: name the files in it, as " +
                                 (folder == "/" ? std::string() : folder) + "/* does"));
  }
  file.regular_ = S_ISREG(status.st_mode);
  file.pipe_ = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
  // A FIFO is read as any reader of one reads it: from its writer, however late that comes,
  // never as an empty list because the reader happened to open first. The wait comes with
  // the first read, so that whatever is refused before reading is refused at once.
  file.await_writer_ = S_ISFIFO(status.st_mode);
  file.length_ = file.regular_ ? static_cast<std::uint64_t>(status.st_size) : 0;
  file.identity_ = {status.st_dev, status.st_ino};
  file.opened_state_ = StateOf(status);
  return file;
}

bool FileState::Of(int fd, FileState& state) noexcept {
  struct stat status {};
  if (sys::Fstat(fd, &status) != 0) return false;
  state = StateOf(status);
  return true;
}

InputFile::InputFile(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), buffer_(std::make_unique<char[]>(kBufferSize)) {}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      length_(other.length_),
      regular_(other.regular_),
      pipe_(other.pipe_),
      await_writer_(other.await_writer_),
      identity_(other.identity_),
      opened_state_(other.opened_state_),
      buffer_(std::move(other.buffer_)),
      position_(other.position_),
      filled_(other.filled_),
      consumed_before_(other.consumed_before_),
      at_end_(other.at_end_),
      failed_errno_(other.failed_errno_),
      watched_(other.watched_),
      changed_(other.changed_),
      borrowed_(other.borrowed_),
      ahead_(std::move(other.ahead_)),
      ahead_refused_(other.ahead_refused_),
      ahead_buffers_(std::move(other.ahead_buffers_)),
      reads_collected_(other.reads_collected_),
      asked_ahead_(other.asked_ahead_) {}

InputFile::~InputFile() {
  ahead_.reset();
  if (fd_ >= 0 && !borrowed_) sys::Close(fd_);
}

bool InputFile::StartReadingAhead() noexcept {
  ahead_ = BufferThread::Start(fd_, BufferThread::Direction::kRead);
  if (!ahead_) return false;
  for (auto& buffer : ahead_buffers_) {
    buffer.reset(new (std::nothrow) char[kBufferSize]);
    if (buffer == nullptr) {
      ahead_.reset();
      return false;
    }
  }
  for (auto& buffer : ahead_buffers_) ReadAheadInto(buffer.get());
  return true;
}

void InputFile::ReadAheadInto(char* buffer) noexcept {
  if (asked_ahead_ >= length_) return;
  ahead_->Transfer(buffer, kBufferSize);
  asked_ahead_ += kBufferSize;
}

bool InputFile::Refill() {
  const bool got = RefillQuietly();
  if (failed_errno_ != 0) RaiseErrno(failed_errno_, FileAction::kRead, name_);
  if (changed_) RaiseError(error::kDeviceIoError, name_, "it changed while it was read");
  return got;
}

bool InputFile::ChangedSinceOpened() const noexcept {
  FileState now;
  // A file that cannot be looked at is taken for unchanged: its reads have said all.
  if (!FileState::Of(fd_, now)) return false;
  return !(now == opened_state_);
}

void InputFile::Ended() noexcept {
  at_end_ = true;
  if (watched_ && ChangedSinceOpened()) changed_ = true;
}

bool InputFile::RefillQuietly() noexcept {
  if (at_end_ || failed_errno_ != 0) return false;
  if (await_writer_) {
    await_writer_ = false;
    if (sys::AwaitWriter(fd_) != 0) {
      failed_errno_ = errno;
      return false;
    }
  }
  // Standard input's offset is shared with whoever reads it next: read no further ahead.
  if (buffer_sizes::kThreads && !ahead_ && !ahead_refused_ && regular_ && !borrowed_ &&
      length_ > kBufferSize) {
    ahead_refused_ = !StartReadingAhead();
  }
  ssize_t got = 0;
  if (ahead_ && ahead_->InProgress() > 0) {
    // Read number n went to buffer n modulo the ring; the buffer read is swapped in and
    // the one consumed goes back for read n plus the ring.
    const BufferThread::Outcome outcome = ahead_->Collect();
    if (outcome.errno_value != 0) {
      failed_errno_ = outcome.errno_value;
      return false;
    }
    auto& read = ahead_buffers_[reads_collected_++ % ahead_buffers_.size()];
    std::swap(buffer_, read);
    if (outcome.transferred > 0) ReadAheadInto(read.get());
    got = static_cast<ssize_t>(outcome.transferred);
  } else {
    got = sys::Read(fd_, buffer_.get(), kBufferSize);
    if (got < 0) {
      failed_errno_ = errno;
      return false;
    }
  }
  consumed_before_ += filled_;
  position_ = 0;
  filled_ = static_cast<std::size_t>(got);
  if (got == 0) Ended();
  return got > 0;
}

std::string_view InputFile::PeekUntil(bool (*enough)(std::string_view bytes) noexcept) {
  Peek();
  // A file read ahead has its first buffer whole; a pipe or a terminal gives what it has,
  // and is read on into the rest of the buffer.
  while (!ahead_ && !at_end_ && filled_ < kBufferSize &&
         !enough({buffer_.get() + position_, filled_ - position_})) {
    if (position_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + position_, filled_ - position_);
      consumed_before_ += position_;
      filled_ -= position_;
      position_ = 0;
    }
    const ssize_t got = sys::Read(fd_, buffer_.get() + filled_, kBufferSize - filled_);
    if (got < 0) RaiseErrno(errno, FileAction::kRead, name_);
    if (got == 0) Ended();
    filled_ += static_cast<std::size_t>(got);
  }
  if (changed_) RaiseError(error::kDeviceIoError, name_, "it changed while it was read");
  return {buffer_.get() + position_, filled_ - position_};
}

bool InputFile::WouldWait() noexcept {
  if (position_ < filled_ || at_end_ || failed_errno_ != 0 || regular_ || await_writer_) {
    return false;
  }
  return !sys::ReadWouldReturn(fd_);
}

std::size_t InputFile::Read(char* destination, std::size_t count) {
  std::size_t copied = 0;
  while (copied < count) {
    if (position_ == filled_ && !Refill()) break;
    const std::size_t step = std::min(count - copied, filled_ - position_);
    std::memcpy(destination + copied, buffer_.get() + position_, step);
    position_ += step;
    copied += step;
  }
  return copied;
}

void InputFile::Close() {
  ahead_.reset();
  // Read in part (a text that ended at its end-of-text mark): looked at as its reading ends.
  if (fd_ >= 0 && watched_ && !at_end_ && ChangedSinceOpened()) {
    sys::Close(std::exchange(fd_, -1));
    RaiseError(error::kDeviceIoError, name_, "it changed while it was read");
  }
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && !borrowed_ && sys::Close(fd) != 0) RaiseErrno(errno, FileAction::kClose, name_);
}

}  // namespace vorn
