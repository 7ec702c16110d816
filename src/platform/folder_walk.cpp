#include "platform/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/system_calls.h"

namespace vorn {

namespace {

EntryKind KindOf(mode_t mode) noexcept {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  return EntryKind::kOther;
}

FileIdentity IdentityOf(const struct stat& status) noexcept {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

struct ListingCloser {
  void operator()(DIR* listing) const noexcept { sys::CloseDirectory(listing); }
};

// An entry of a folder as listed. Its key is its name, and a folder's name with a slash
// after it: sorted by their keys, the entries of a folder and everything beneath them come
// in the byte order of their paths.
struct Listed {
  std::string key;
  EntryKind kind = EntryKind::kOther;
  FileIdentity identity;
  int error = 0;

  std::string name() const {
    return kind == EntryKind::kFolder ? key.substr(0, key.size() - 1) : key;
  }
};

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

}  // namespace

struct FolderWalk::Level {
  std::unique_ptr<DIR, ListingCloser> listing;
  std::string path;
  std::vector<Listed> entries;
  std::size_t next = 0;

  int descriptor() const noexcept { return sys::DirectoryDescriptor(listing.get()); }

  // Lists the folder open at `fd` (taken over): every entry looked at, and sorted. An errno
  // when it cannot be listed, 0 when it is.
  int List(int fd) {
    listing.reset(sys::ListDirectory(fd));
    if (!listing) {
      const int saved = errno;
      sys::Close(fd);
      return saved;
    }
    while (const dirent* entry = sys::ReadDirectory(listing.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      Listed listed;
      listed.key = name;
      struct stat status {};
      if (sys::StatEntry(descriptor(), entry->d_name, &status) == 0) {
        listed.kind = KindOf(status.st_mode);
        listed.identity = IdentityOf(status);
        if (listed.kind == EntryKind::kFolder) listed.key += '/';
      } else if (errno == ENOENT) {
        continue;  // gone since it was listed
      } else {
        listed.error = errno;
      }
      entries.push_back(std::move(listed));
    }
    if (errno != 0) return errno;
    std::sort(entries.begin(), entries.end(),
              [](const Listed& a, const Listed& b) { return a.key < b.key; });
    return 0;
  }
};

std::optional<NamedEntry> LookAt(const std::string& path) {
  struct stat status {};
  if (sys::Stat(path.c_str(), &status) != 0) return std::nullopt;
  return NamedEntry{KindOf(status.st_mode), IdentityOf(status)};
}

FolderWalk::FolderWalk(std::string path) : root_(std::move(path)) {}

FolderWalk::~FolderWalk() = default;

bool FolderWalk::Next(MetEntry& met) {
  met.link_target.clear();
  met.error = 0;
  if (!started_) {
    started_ = true;
    met.path = root_;
    met.kind = EntryKind::kFolder;
    auto level = std::make_unique<Level>();
    level->path = root_;
    const int fd = sys::Open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    struct stat status {};
    if (fd < 0) {
      met.error = errno;
    } else if (sys::Fstat(fd, &status) != 0) {
      met.error = errno;
      sys::Close(fd);
    } else {
      met.identity = IdentityOf(status);
      met.error = level->List(fd);
    }
    if (met.error == 0) pending_ = std::move(level);
    return true;
  }
  if (pending_) levels_.push_back(std::move(pending_));
  while (!levels_.empty()) {
    Level& top = *levels_.back();
    if (top.next == top.entries.size()) {
      levels_.pop_back();
      continue;
    }
    const Listed& listed = top.entries[top.next++];
    last_directory_ = top.descriptor();
    last_name_ = listed.name();
    met.path = Joined(top.path, last_name_);
    met.kind = listed.kind;
    met.identity = listed.identity;
    met.error = listed.error;
    if (listed.kind == EntryKind::kLink) {
      std::array<char, 4096> target{};
      const ssize_t length =
          sys::ReadLinkEntry(last_directory_, last_name_.c_str(), target.data(), target.size());
      if (length >= 0) met.link_target.assign(target.data(), static_cast<std::size_t>(length));
    } else if (listed.kind == EntryKind::kFolder && listed.error == 0) {
      auto level = std::make_unique<Level>();
      level->path = met.path;
      const int fd =
          sys::OpenEntry(last_directory_, last_name_.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK);
      met.error = fd < 0 ? errno : level->List(fd);
      if (met.error == 0) pending_ = std::move(level);
    }
    return true;
  }
  return false;
}

void FolderWalk::PassOver() noexcept { pending_.reset(); }

InputFile FolderWalk::OpenFile(const MetEntry& met) const {
  return InputFile::OpenEntry(last_directory_, last_name_, met.path);
}

}  // namespace vorn
