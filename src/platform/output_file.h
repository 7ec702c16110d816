#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// A file written through one large buffer. Every write and the close are checked: a
// failure closes the file and raises its number, and nothing is reported as written that
// the host did not take. The destructor never throws; only Close() reports.
//
// What is counted in with one Commit() is one record (an entry, a group of lines): a file
// whose writing fails ends with the last record the host took whole.
class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  // Writes to `fd`, which it takes over; `name` is what messages call it.
  OutputFile(int fd, std::string name);
  static OutputFile StandardOutput();

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Abandon(); }

  const std::string& name() const noexcept { return name_; }

  // Room for `count` bytes (at most kBufferSize) at the end of what is pending; the
  // caller fills some of it and counts them in with Commit().
  char* Reserve(std::size_t count) {
    if (kBufferSize - used_ < count) Flush();
    return buffer_.get() + used_;
  }
  void Commit(std::size_t count) {
    used_ += count;
    record_ends_.push_back(used_);
  }
  // The next `count` bytes, counted as written; the caller fills all of them.
  char* Claim(std::size_t count) {
    char* space = Reserve(count);
    Commit(count);
    return space;
  }
  void Append(std::string_view bytes) {
    std::memcpy(Claim(bytes.size()), bytes.data(), bytes.size());
  }

  // Writes what is pending.
  void Flush();
  // Writes what is pending and waits until the device holds all of it.
  void Sync();
  // Writes what is pending, then closes. Raises the failure's number; the file is closed
  // either way.
  void Close();
  // The end of a failed run: what is pending is written as far as the host takes it and
  // the file closed; nothing is reported.
  void Abandon() noexcept;

 private:
  [[noreturn]] void FailAndClose(int errno_value, bool writing);

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::vector<std::size_t> record_ends_;  // in the buffer, since the last flush
  std::uint64_t flushed_ = 0;             // bytes the file holds
};

}  // namespace vorn
