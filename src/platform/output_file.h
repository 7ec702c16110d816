#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errno_mapping.h"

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

  // Creates `path`, or empties the file it names.
  static OutputFile Create(const std::string& path);
  // Writes to a new file beside `target` that takes its place only when Close() succeeds,
  // so that `target` stays as it was on any failure.
  static OutputFile CreateReplacement(const std::string& target, std::uint32_t mode);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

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

  // Writes what is pending, then closes (and, for a replacement, puts the new file in
  // place). Raises the failure's number; the file is closed either way.
  void Close();
  // The end of a failed run: what is pending is written as far as the host takes it, a
  // replacement's new file is removed; nothing is reported.
  void Abandon() noexcept;

 private:
  OutputFile(int fd, std::string replacement_path, std::string target);
  void Flush();
  // Closes without reporting, removes a replacement's new file, then raises.
  [[noreturn]] void FailAndClose(int errno_value, FileAction action);
  void DiscardReplacement() noexcept;

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::vector<std::size_t> record_ends_;  // in the buffer, since the last flush
  std::uint64_t flushed_ = 0;             // bytes the file holds
  std::string replacement_path_;          // empty unless this file replaces `target_` at Close()
  std::string target_;
};

}  // namespace vorn
