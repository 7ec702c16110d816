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
// The new version is a file of no name in the target's directory, where the file system has
// them, so that no end of the program leaves it behind, SIGKILL and a crash included; it is
// named .TARGET.vorn-PID-N (or shorter, where that would be a longer name than the file system
// takes) only once it is complete, right before it takes the target's place. Where unnamed
// files are not to be had, it is named so from the start and removed on any failure or
// ending signal.
//
// Renaming the new file onto the old one keeps the old file's owner, group, mode and
// extended attributes (ACLs among them) only when the new file can be given them all, and
// it parts the old file from its other hard links. Where it would lose any of that, the
// complete new version is copied over the old file in place instead, so that all of it
// stays; a signal that asks the run to end waits until that copy is whole. Should the copy
// fail midway, the complete new version is kept in the named temporary file, which is then
// not removed.
class ReplacementFile {
 public:
  // A temporary file beside `target`. `original` is a descriptor of the existing target, a
  // regular file, open for writing (taken over), or -1 when there is no target yet. `name` is
  // what messages call the target.
  static ReplacementFile Beside(const std::string& target, int original, std::string name);
  // The name of the temporary file beside a file named `base`: ".BASE.vorn-PID-N", unique with
  // its number `attempt`, BASE cut between two characters where the name would be longer than
  // a name may be; with `bare`, BASE is left out.
  static std::string TemporaryName(const std::string& base, int attempt, bool bare);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the temporary file unless it took the target's place or keeps a new version
  // that could not be copied in whole.
  ~ReplacementFile();

  // The temporary file's descriptor, for the writer that fills it; handed over once.
  int TakeDescriptor() noexcept;
  // Its name, once it has one: from the start only where the file system has no unnamed files.
  const std::string& temporary_path() const noexcept { return temporary_; }
  // Whether Commit() will copy over the target rather than rename onto it.
  bool copies_over() const noexcept { return copy_over_; }

  // Puts the new version in place; the writer has synced and closed the temporary file.
  void Commit();

 private:
  ReplacementFile(std::string target, std::string name) noexcept;
  void OpenNamed(const std::string& directory, const std::string& base, mode_t mode);
  void GiveOriginalsOwnership(const struct stat& original);
  // Gives an unnamed temporary file its name beside the target.
  void Name();
  void CopyOver();
  [[noreturn]] void Fail(int errno_value, FileAction action, bool original_touched);

  std::string target_;
  std::string name_;
  std::string temporary_;
  int temporary_fd_ = -1;
  // The unnamed temporary file, kept open once the writer has closed its descriptor: it
  // would be gone without one.
  int unnamed_fd_ = -1;
  int original_fd_ = -1;
  std::uint64_t original_length_ = 0;
  bool replaces_ = false;  // there was a target when the new version was begun
  bool copy_over_ = false;
  bool done_ = false;  // the temporary file is no longer this object's to remove
};

}  // namespace vorn
