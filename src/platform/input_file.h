#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorn {

// A file opened for reading through one large buffer, so that neither whole-entry reads
// nor the text reader's byte scanning cost a system call each.
class InputFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  // Opens `path`, which names an existing entry, for reading; a directory is refused with
  // the same number as any other refused access.
  static InputFile Open(const std::string& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) = delete;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The length in bytes when the file was opened (zero for pipes and devices).
  std::uint64_t length() const noexcept { return length_; }
  // Identifies the file itself, whatever name reached it.
  std::uint64_t device() const noexcept { return device_; }
  std::uint64_t inode() const noexcept { return inode_; }
  std::uint32_t mode() const noexcept { return mode_; }

  // Copies up to `count` bytes; fewer only at the end of the file.
  std::size_t Read(char* destination, std::size_t count);
  // The buffered bytes not yet consumed, refilled first when there are none; empty at the
  // end of the file.
  std::string_view Peek() {
    if (position_ == filled_) Refill();
    return {buffer_.get() + position_, filled_ - position_};
  }
  void Consume(std::size_t count) noexcept { position_ += count; }

  // Checked close; afterwards the object holds nothing.
  void Close();

 private:
  InputFile(int fd, std::uint64_t length, std::uint64_t device, std::uint64_t inode,
            std::uint32_t mode);
  bool Refill();

  int fd_ = -1;
  std::uint64_t length_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::uint32_t mode_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool at_end_ = false;
};

}  // namespace vorn
