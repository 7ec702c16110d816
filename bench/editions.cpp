#include "editions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_bench {
namespace {

constexpr std::uint64_t kEdits = 300;

// Reads LIST a chunk of entries at a time and writes what `edit` makes of each, a MiB at a
// time; `edit(index, entries, entry, out)` appends to `out` and may change `entry`, and
// `end(out)` appends what is left at the end.
template <typename Edit, typename End>
int Rewrite(const char* list_name, const char* file_name, Edit edit, End end) {
  const int in = ::open(list_name, O_RDONLY);
  struct stat status {};
  if (in < 0 || ::fstat(in, &status) != 0) {
    std::perror(list_name);
    return 1;
  }
  const int out = ::open(file_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    std::perror(file_name);
    return 1;
  }
  const auto entries = static_cast<std::uint64_t>(status.st_size) / kEntry;
  std::string written;
  const auto flush = [&](bool last) {
    if (written.size() < (1u << 20) && !last) return true;
    const bool done =
        ::write(out, written.data(), written.size()) == static_cast<ssize_t>(written.size());
    written.clear();
    return done;
  };
  std::vector<char> chunk(kEntry * 6000);
  std::size_t chunk_at = chunk.size();
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (chunk_at == chunk.size()) {
      const std::size_t wanted = std::min<std::uint64_t>(chunk.size(), (entries - i) * kEntry);
      std::size_t got = 0;
      while (got < wanted) {
        const ssize_t read = ::read(in, chunk.data() + got, wanted - got);
        if (read <= 0) {
          std::perror(list_name);
          return 1;
        }
        got += static_cast<std::size_t>(read);
      }
      chunk_at = 0;
    }
    edit(i, entries, chunk.data() + chunk_at, written);
    chunk_at += kEntry;
    if (!flush(false)) {
      std::perror(file_name);
      return 1;
    }
  }
  end(written);
  if (!flush(true) || ::close(out) != 0) {
    std::perror(file_name);
    return 1;
  }
  ::close(in);
  return 0;
}

}  // namespace

int WriteEdition(Random& random, const char* list_name, const char* edition_name) {
  std::string moved;  // an entry taken out, to be put back at the next edit's place
  const auto edit = [&](std::uint64_t i, std::uint64_t entries, char* entry, std::string& out) {
    const std::uint64_t stride = std::max<std::uint64_t>(1, entries / kEdits);
    const std::string_view bytes(entry, kEntry);
    if (i % stride != stride / 2 || i / stride >= kEdits) {
      out.append(bytes);
      return;
    }
    switch (random.Below(4)) {
      case 0: {  // changed: another sysop
        std::string sysop;
        AppendCounted(sysop, APerson(random), 30, ' ');
        out.append(bytes.substr(0, 52)).append(sysop).append(bytes.substr(83));
        break;
      }
      case 1:  // removed
        break;
      case 2:  // a new board before it
        AppendEntry(out, random);
        out.append(bytes);
        break;
      default:  // moved
        out += moved;
        moved = bytes;
    }
  };
  return Rewrite(list_name, edition_name, edit, [&](std::string& out) { out += moved; });
}

int WriteChanged(Random& random, const char* list_name, const char* changed_name) {
  const auto edit = [&](std::uint64_t i, std::uint64_t, char* entry, std::string& out) {
    if (i % 2 == 1) ChangeSysop(entry, random);
    out.append(entry, kEntry);
  };
  return Rewrite(list_name, changed_name, edit, [](std::string&) {});
}

}  // namespace vorn_bench
