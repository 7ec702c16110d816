#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input_file.h"

namespace vorn {

// A list read by name, to be read again where it is: a descriptor of its own onto the
// input's file, which stays open after the input is closed. What it reads must be what the
// file held when it was opened: a file that has changed since (its length or times not what
// they were, or an end found before what was read) is refused (57).
class RereadFile {
 public:
  // The input's file, when it is a regular file opened by name and a descriptor is to be had.
  static std::optional<RereadFile> Of(const InputFile& file);

  RereadFile(RereadFile&& other) noexcept;
  RereadFile& operator=(RereadFile&& other) noexcept;
  RereadFile(const RereadFile&) = delete;
  RereadFile& operator=(const RereadFile&) = delete;
  ~RereadFile();

  // Reads `count` bytes at `offset`; threads may read at once.
  void ReadAt(char* into, std::size_t count, std::uint64_t offset) const;
  // Raises when the file is not as it was opened.
  void CheckUnchanged() const;
  // The file's state when it was opened, before any byte of it was read.
  const FileState& state() const noexcept { return state_; }
  const std::string& name() const noexcept { return name_; }

 private:
  RereadFile(int fd, std::string name, FileState state)
      : fd_(fd), name_(std::move(name)), state_(state) {}

  int fd_ = -1;
  std::string name_;
  FileState state_;
};

}  // namespace vorn
