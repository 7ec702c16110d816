#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/numbered_error.h"

namespace vorn {

// A new version of a file, written beside it and put in its place only once it is
// complete, as careful editors save: the old version stays whole through any failure or
// interruption until then.
//
// Renaming the new file onto the old one keeps the old file's owner, group, mode and
// extended attributes (ACLs among them) only when the new file can be given them all, and
// it parts the old file from its other hard links. Where it would lose any of that, the
// complete new version is copied over the old file in place instead, so that all of it
// stays; a signal that asks the run to end waits until that copy is whole. Should the copy
// fail midway, the complete new version is kept in the temporary file, which is then not
// removed.
class ReplacementFile {
 public:
  // A temporary file beside `target`, .TARGET.vorn-PID-N, or shorter where that would be a
  // longer name than the file system takes. `original` is a descriptor of the existing target,
  // a regular file, open for writing (taken over), or -1 when there is no target yet.
  // `name` is what messages call the target.
  static ReplacementFile Beside(const std::string& target, int original, std::string name);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the temporary file unless it took the target's place or keeps a new version
  // that could not be copied in whole.
  ~ReplacementFile();

  // The temporary file's descriptor, for the writer that fills it; handed over once.
  int TakeDescriptor() noexcept;
  const std::string& temporary_path() const noexcept { return temporary_; }
  // Whether Commit() will copy over the target rather than rename onto it.
  bool copies_over() const noexcept { return copy_over_; }

  // Puts the new version in place; the writer has synced and closed the temporary file.
  void Commit();

 private:
  ReplacementFile(std::string target, std::string name) noexcept;
  void GiveOriginalsOwnership(const struct stat& original);
  void CopyOver();
  [[noreturn]] void Fail(int errno_value, FileAction action, bool original_touched);

  std::string target_;
  std::string name_;
  std::string temporary_;
  int temporary_fd_ = -1;
  int original_fd_ = -1;
  std::uint64_t original_length_ = 0;
  bool copy_over_ = false;
  bool done_ = false;  // the temporary file is no longer this object's to remove
};

}  // namespace vorn
