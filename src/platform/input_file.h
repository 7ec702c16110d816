#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <ctime>

#include "platform/buffer_sizes.h"
#include "platform/buffer_thread.h"

namespace vorn {

// Which file a descriptor reaches, whatever name reached it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a file's length and times were, at one look: a file that still shows them has not been
// written to since (its time of change cannot be set back, as its time of modification can
// with touch -r or cp -p).
struct FileState {
  std::uint64_t length = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  std::int64_t changed_seconds = 0;
  std::int64_t changed_nanoseconds = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
  // The state of the file `fd` reaches now; false, with errno set, when it cannot be told.
  static bool Of(int fd, FileState& state) noexcept;
};

// A file opened for reading through one large buffer, so that neither whole-entry reads
// nor the text reader's byte scanning cost a system call each. Its failures name it.
//
// A regular file of more than one buffer, opened by name, is read ahead by a second thread (a
// BufferThread) while the program works on what came before, up to the length it had when opened
// and no further: the reads are those the program would make in line, and their failures come where
// it would have met them. What follows (the end, or what was added) is read in line.
class InputFile {
 public:
  static constexpr std::size_t kBufferSize = buffer_sizes::kInput;

  // Opens `path`, which names an existing entry, for reading; a directory is refused with
  // the same number as any other refused access. `name` is what messages call it.
  static InputFile Open(const std::string& path, std::string name);
  static InputFile Open(const std::string& path) { return Open(path, path); }
  // The same for the entry `entry` of the open directory `directory`, never through a link
  // (one there is refused: "Too many levels of symbolic links"): a file met beneath a folder.
  static InputFile OpenEntry(int directory, const std::string& entry, std::string name);
  // Standard input, which may be a pipe, a terminal or a file; it is never closed.
  static InputFile StandardInput();
  // The length of the regular file `path` names ("-": standard input), nothing for any
  // other kind or when it cannot be told: what progress counts against.
  static std::optional<std::uint64_t> LengthOf(const std::string& path);
  // Which file `path` ("-": standard input) names now; nothing when it names none.
  static std::optional<FileIdentity> IdentityOf(const std::string& path);
  // Whether `path` names a regular file that can be opened for reading now: one that
  // opening as an input neither waits for (as a FIFO waits for its writer) nor refuses.
  static bool IsReadableRegularFile(const std::string& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) = delete;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  const std::string& name() const noexcept { return name_; }
  // The length in bytes when the file was opened (zero for pipes and devices).
  std::uint64_t length() const noexcept { return length_; }
  bool is_regular() const noexcept { return regular_; }
  // A FIFO or a socket: data that has no length until it ends.
  bool is_pipe() const noexcept { return pipe_; }
  bool is_standard_input() const noexcept { return borrowed_; }
  FileIdentity identity() const noexcept { return identity_; }
  // The file's state when it was opened, before any byte of it was read.
  const FileState& opened_state() const noexcept { return opened_state_; }
  // A regular file opened by name, read from its start: what was read of it can be read
  // again by offset through this descriptor (or a duplicate of it); -1 for any other.
  int rereadable_descriptor() const noexcept { return regular_ && !borrowed_ ? fd_ : -1; }
  // How many bytes have been consumed so far.
  std::uint64_t consumed() const noexcept { return consumed_before_ + position_; }

  // Copies up to `count` bytes; fewer only at the end of the file.
  std::size_t Read(char* destination, std::size_t count);
  // The same for a count the compiler knows: when the buffer holds that many, as it nearly
  // always does, a copy of known size.
  template <std::size_t N>
  std::size_t ReadFixed(char* destination) {
    if (filled_ - position_ < N) return Read(destination, N);
    std::memcpy(destination, buffer_.get() + position_, N);
    position_ += N;
    return N;
  }
  // The buffered bytes not yet consumed, refilled first when there are none; empty at the
  // end of the file.
  std::string_view Peek() {
    if (position_ == filled_) Refill();
    return {buffer_.get() + position_, filled_ - position_};
  }
  void Consume(std::size_t count) noexcept { position_ += count; }
  // How many bytes are buffered and not yet consumed, with no read for more.
  std::size_t buffered() const noexcept { return filled_ - position_; }
  std::string_view buffered_bytes() const noexcept {
    return {buffer_.get() + position_, filled_ - position_};
  }
  // The bytes not yet consumed, read on within the one buffer until `enough` says they
  // suffice, the buffer is full or the input ends: what is read to know what an input
  // holds, before any of it is consumed. A failed read is raised.
  std::string_view PeekUntil(bool (*enough)(std::string_view bytes) noexcept);
  // Whether the input has ended: a read found its end.
  bool ended() const noexcept { return at_end_; }
  // The same for a reader that runs ahead of the job: a failed read gives an empty view
  // and is kept, to be raised by the next Peek or Read, where the job meets it.
  std::string_view PeekQuietly() noexcept {
    if (position_ == filled_ && !RefillQuietly()) return {};
    return {buffer_.get() + position_, filled_ - position_};
  }
  // Whether the next Peek would wait: nothing is buffered and a pipe or a terminal has no
  // more to give yet. A regular file never waits.
  bool WouldWait() noexcept;
  // Whether a read has failed and waits to be raised.
  bool failed() const noexcept { return failed_errno_ != 0 || changed_; }

  // From now on a regular file opened by name is looked at again where its reading ends (its
  // end found, or its close before it): one whose length or times are not what they were
  // when it was opened has changed while it was read, and what was read of it is no
  // version of it; that is raised (57), as a failed read is.
  void RefuseChangeWhileRead() noexcept { watched_ = regular_ && !borrowed_; }

  // Checked close; afterwards the object holds nothing.
  void Close();

 private:
  InputFile(int fd, std::string name);
  // Makes the descriptor `fd` opened with O_NONBLOCK blocking, and takes it over; raises
  // with it closed.
  static InputFile AdoptOpened(int fd, std::string name);
  // Takes over `fd`, refusing a directory; raises with the descriptor closed.
  static InputFile Adopt(int fd, std::string name);
  bool Refill();
  // Refill without raising: a failure is kept in failed_errno_ and given again by every
  // later refill.
  bool RefillQuietly() noexcept;
  // The end is found: a watched file that changed is a failure from now on.
  void Ended() noexcept;
  bool ChangedSinceOpened() const noexcept;
  // Starts the thread and hands it every buffer but the current one; false when the host
  // will not start it.
  bool StartReadingAhead() noexcept;
  // Hands `buffer` to the thread for the next read, unless the reads already asked for
  // reach the length.
  void ReadAheadInto(char* buffer) noexcept;

  int fd_ = -1;
  std::string name_;
  std::uint64_t length_ = 0;
  bool regular_ = false;
  bool pipe_ = false;
  // Opened by name and not read yet: the first read waits for a writer.
  bool await_writer_ = false;
  FileIdentity identity_;
  FileState opened_state_;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t consumed_before_ = 0;  // bytes of the buffers before the current one
  bool at_end_ = false;
  int failed_errno_ = 0;
  // A watched file must still show opened_state_ where its reading ends.
  bool watched_ = false;
  bool changed_ = false;
  bool borrowed_ = false;  // standard input, which is not closed

  std::unique_ptr<BufferThread> ahead_;
  bool ahead_refused_ = false;
  std::array<std::unique_ptr<char[]>, BufferThread::kMostInProgress> ahead_buffers_;
  std::size_t reads_collected_ = 0;
  std::uint64_t asked_ahead_ = 0;  // bytes the reads handed to the thread ask for
};

}  // namespace vorn
