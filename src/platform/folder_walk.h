#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_file.h"

namespace vorn {

// What an entry of a folder is, as the folder holds it (a link is a link, never what it
// leads to).
enum class EntryKind : std::uint8_t {
  kFile,    // a regular file
  kFolder,  // a directory
  kLink,    // a symbolic link
  kFifo,
  kDevice,  // a character or block device
  kSocket,
  kOther,  // a kind the host has beside these, or an entry that could not be looked at
};

// An entry a walk meets.
struct MetEntry {
  // The folder's name as given, then each piece beneath it: dump/, dump/sub/a.bbs.
  std::string path;
  EntryKind kind = EntryKind::kOther;
  FileIdentity identity;
  // What failed of the entry, an errno: a folder that could not be opened or listed, an
  // entry that could not be looked at; 0 when nothing did.
  int error = 0;
  // What a link holds, as it holds it.
  std::string link_target;
};

// What `path` names, a link followed as the open of an input named so follows it; nothing
// when it names nothing that can be looked at (the open then tells why).
struct NamedEntry {
  EntryKind kind;
  FileIdentity identity;
};
std::optional<NamedEntry> LookAt(const std::string& path);

// The walk of everything beneath a folder, depth first: the folder itself, then what it holds
// in the byte order of the paths, as `LC_ALL=C sort` puts them (a folder's entries after it,
// where its path with a slash after it comes). A link to a folder given is followed, as the
// name of one; nothing beneath it is: each entry is looked at, listed and opened through the
// folder that holds it, never by a path that a link along the way could turn elsewhere, so
// that neither a link nor a path longer than the host takes sends the walk out of the tree.
// A folder is listed whole when it is met, and holds a descriptor until its walk is done: a
// tree deeper than the process has descriptors for tells of its deepest folders "Too many
// open files", as a folder that cannot be read tells why.
class FolderWalk {
 public:
  explicit FolderWalk(std::string path);
  ~FolderWalk();
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  // The next entry met into `met`; false once everything beneath has been met. A folder met
  // (the first entry, the one given, among them) is entered by the next call, unless
  // PassOver() is called first.
  bool Next(MetEntry& met);
  // The folder last met is not entered: it was met before, or is not wanted.
  void PassOver() noexcept;
  // The file last met, opened for reading through the folder that holds it.
  InputFile OpenFile(const MetEntry& met) const;

 private:
  struct Level;
  std::string root_;
  bool started_ = false;
  std::vector<std::unique_ptr<Level>> levels_;
  std::unique_ptr<Level> pending_;  // the folder last met, listed, to be entered
  int last_directory_ = -1;         // where the entry last met is
  std::string last_name_;
};

}  // namespace vorn
