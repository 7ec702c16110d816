#include "platform/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "platform/numbered_error.h"
#include "platform/system_calls.h"

namespace vorn {

void WritesBehind::Settle() {
  if (writing_ != nullptr) writing_->Settle();
}

void WritesBehind::AwaitQuietly() noexcept {
  if (writing_ != nullptr) writing_->AwaitQuietly();
}

OutputFile::OutputFile(int fd, std::string name, WritesBehind* behind)
    : fd_(fd),
      name_(std::move(name)),
      run_(behind),
      buffer_(std::make_unique<char[]>(kBufferSize)) {
  // Room for the record ends of a full buffer of the shortest records, once.
  record_ends_.reserve(kBufferSize / 64);
}

OutputFile OutputFile::StandardOutput(WritesBehind* behind) {
  return {STDOUT_FILENO, "standard output", behind};
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      run_(other.run_),
      failed_(other.failed_),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)),
      record_ends_(std::move(other.record_ends_)),
      behind_(std::move(other.behind_)),
      behind_refused_(other.behind_refused_),
      handed_over_(std::move(other.handed_over_)),
      writes_handed_over_(other.writes_handed_over_) {
  if (run_ != nullptr && run_->writing_ == &other) run_->writing_ = behind_ ? this : nullptr;
}

void OutputFile::HandOver() {
  if (buffer_sizes::kThreads && !behind_ && !behind_refused_ && used_ > 0) {
    // Only an output of more than one buffer is worth a thread.
    behind_ = BufferThread::Start(fd_, BufferThread::Direction::kWrite);
    behind_refused_ = !behind_;
    if (behind_ && run_ != nullptr) run_->writing_ = this;
  }
  if (!behind_) {
    Flush();
    return;
  }
  if (used_ == 0) return;
  if (behind_->InProgress() == BufferThread::kMostInProgress) CollectOldest();
  // The slot of this write number held a write that has been collected, or none yet.
  HandedOver& slot = handed_over_[writes_handed_over_++ % BufferThread::kMostInProgress];
  std::swap(buffer_, slot.bytes);
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  std::swap(record_ends_, slot.record_ends);
  record_ends_.clear();
  record_ends_.reserve(slot.record_ends.capacity());
  behind_->Transfer(slot.bytes.get(), std::exchange(used_, 0));
}

void OutputFile::CollectOldest() {
  const std::size_t oldest = writes_handed_over_ - behind_->InProgress();
  const BufferThread::Outcome outcome = behind_->Collect();
  if (outcome.errno_value != 0) {
    const HandedOver& failed = handed_over_[oldest % BufferThread::kMostInProgress];
    CutBack(failed.record_ends, outcome.transferred);
    FailAndClose(outcome.errno_value, true);
  }
}

void OutputFile::Settle() {
  while (behind_ && behind_->InProgress() > 0) CollectOldest();
}

void OutputFile::AwaitQuietly() noexcept {
  if (behind_) behind_->AwaitAll();
}

void OutputFile::StopWritingBehind() noexcept {
  behind_.reset();
  if (run_ != nullptr && run_->writing_ == this) run_->writing_ = nullptr;
}

void OutputFile::CutBack(const std::vector<std::size_t>& record_ends,
                         std::size_t accepted) noexcept {
  // A disk that fills up takes part of a write before it refuses the rest: the file is cut
  // back to the end of the last record it took whole. The refused write began where the
  // file's position now stands less what it took: a descriptor the shell opened may have
  // written on after what the file held, or appended to it, and that stays. (A pipe has no
  // position and cannot be cut back.)
  std::size_t whole = 0;
  for (const std::size_t end : record_ends) {
    if (end <= accepted) whole = end;
  }
  if (whole == accepted) return;
  const off_t reached = sys::Position(fd_);
  if (reached < static_cast<off_t>(accepted)) return;
  sys::Ftruncate(fd_, reached - static_cast<off_t>(accepted - whole));
}

bool OutputFile::IsTerminal() const noexcept { return fd_ >= 0 && sys::IsTerminal(fd_); }

void OutputFile::Flush() {
  Settle();
  if (used_ == 0) return;
  const std::size_t pending = std::exchange(used_, 0);
  std::size_t accepted = 0;
  if (sys::WriteAll(fd_, buffer_.get(), pending, &accepted) < 0) {
    const int saved = errno;
    CutBack(record_ends_, accepted);
    FailAndClose(saved, true);
  }
  record_ends_.clear();
}

void OutputFile::Sync() {
  Flush();
  if (sys::Fsync(fd_) != 0) FailAndClose(errno, true);
}

void OutputFile::FailAndClose(int errno_value, bool writing) {
  failed_ = true;
  StopWritingBehind();
  if (fd_ >= 0) sys::Close(std::exchange(fd_, -1));
  RaiseErrno(errno_value, writing ? FileAction::kWrite : FileAction::kClose, name_);
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  Flush();
  StopWritingBehind();
  if (sys::Close(std::exchange(fd_, -1)) != 0) FailAndClose(errno, false);
}

void OutputFile::Abandon() noexcept {
  bool whole = true;
  while (behind_ && behind_->InProgress() > 0) {
    const std::size_t oldest = writes_handed_over_ - behind_->InProgress();
    const BufferThread::Outcome outcome = behind_->Collect();
    if (outcome.errno_value != 0) {
      // Nothing may follow a write that failed: the file would have a gap.
      const HandedOver& failed = handed_over_[oldest % BufferThread::kMostInProgress];
      CutBack(failed.record_ends, outcome.transferred);
      // It came before the failure that abandons the output: it is the one to report.
      if (whole && run_ != nullptr && !run_->earlier_) {
        try {
          run_->earlier_.emplace(ErrorForErrno(outcome.errno_value, FileAction::kWrite),
                                 outcome.errno_value, name_);
        } catch (const std::bad_alloc&) {
          // No room to keep its name: the failure that ended the run is reported instead.
        }
      }
      whole = false;
    }
  }
  StopWritingBehind();
  if (fd_ < 0) return;
  std::size_t accepted = 0;
  if (whole && used_ > 0 && sys::WriteAll(fd_, buffer_.get(), used_, &accepted) < 0) {
    CutBack(record_ends_, accepted);
  }
  used_ = 0;
  sys::Close(std::exchange(fd_, -1));
}

}  // namespace vorn
