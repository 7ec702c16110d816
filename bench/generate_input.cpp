// Writes large, plausible inputs for the benchmark, the same bytes for the same seed:
//
//   vorn_generate_input list SEED BYTES FILE      entries of random fields
//   vorn_generate_input raw SEED BYTES FILE       raw text, six lines an entry
//   vorn_generate_input distinct SEED BYTES FILE  entries of distinct keys, sorted
//   vorn_generate_input shuffled SEED BYTES FILE  the same entries, shuffled
//   vorn_generate_input copies SEED BYTES FILE    the first 4,096 of them over and over
//   vorn_generate_input one-key SEED BYTES FILE   distinct entries of one phone number
//   vorn_generate_input one-key-shuffled SEED BYTES FILE   the same, shuffled
//   vorn_generate_input edition SEED LIST FILE    LIST's next edition: 300 edits
//   vorn_generate_input changed SEED LIST FILE    LIST with every other entry changed
//
// BYTES is rounded down to whole entries (173 bytes) or whole groups of six lines (about
// 134 bytes, the lines being of varied lengths). A list of distinct keys is sorted by its
// phone numbers' digits and by its system names alike; shuffled, it holds the very same
// entries in an order drawn from the seed; its copies are a dump's usual case, one list
// found again and again on the disks of many boards. Of one key, the distinct entries all
// have the phone number 1-372-555-5423: what --diff pairs by what they hold alone.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editions.h"
#include "generated_entries.h"

namespace {

using vorn_bench::kEntry;
using vorn_bench::Random;

constexpr std::uint64_t kCopiedEntries = 4096;

// Writes what `append` makes, one entry or group at a time, a MiB at a time, up to `wanted`
// bytes: the first that would pass them is left out.
template <typename Append>
int WriteGenerated(const char* name, std::uint64_t wanted, Append append) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(name);
    return 1;
  }
  std::string chunk;
  std::uint64_t written = 0;
  for (bool done = false; !done;) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      const std::size_t before = chunk.size();
      append(chunk);
      if (written + chunk.size() > wanted) {
        chunk.resize(before);
        done = true;
        break;
      }
    }
    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
      std::perror(name);
      return 1;
    }
    written += chunk.size();
  }
  if (::close(fd) != 0) {
    std::perror(name);
    return 1;
  }
  return 0;
}

// The indices of `count` entries in an order drawn from `random` (Fisher and Yates).
std::vector<std::uint32_t> Shuffled(std::uint64_t count, Random& random) {
  std::vector<std::uint32_t> order(count);
  for (std::uint64_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  for (std::uint64_t i = count; i > 1; --i) std::swap(order[i - 1], order[random.Below(i)]);
  return order;
}

// The distinct entry `index` of one phone number.
void AppendOneKeyEntry(std::string& out, std::uint64_t seed, std::uint64_t index) {
  const std::size_t at = out.size();
  vorn_bench::AppendDistinctEntry(out, seed, index);
  std::string phone;
  vorn_bench::AppendCounted(phone, "1-372-555-5423", 20, '\0');
  out.replace(at, phone.size(), phone);
}

int Generate(std::string_view kind, std::uint64_t seed, std::uint64_t wanted, const char* name) {
  Random random(seed);
  if (kind == "list") {
    return WriteGenerated(name, wanted,
                          [&](std::string& out) { vorn_bench::AppendEntry(out, random); });
  }
  if (kind == "raw") {
    return WriteGenerated(name, wanted,
                          [&](std::string& out) { vorn_bench::AppendRawGroup(out, random); });
  }
  std::uint64_t next = 0;
  if (kind == "distinct") {
    return WriteGenerated(name, wanted, [&](std::string& out) {
      vorn_bench::AppendDistinctEntry(out, seed, next++);
    });
  }
  if (kind == "copies") {
    return WriteGenerated(name, wanted, [&](std::string& out) {
      vorn_bench::AppendDistinctEntry(out, seed, next++ % kCopiedEntries);
    });
  }
  if (kind == "one-key") {
    return WriteGenerated(name, wanted,
                          [&](std::string& out) { AppendOneKeyEntry(out, seed, next++); });
  }
  // Shuffled: one entry past the last fits no more, as the others leave it out.
  const std::vector<std::uint32_t> order = Shuffled(wanted / kEntry, random);
  const auto append =
      kind == "one-key-shuffled" ? AppendOneKeyEntry : vorn_bench::AppendDistinctEntry;
  return WriteGenerated(name, wanted, [&](std::string& out) {
    append(out, seed, next < order.size() ? order[next] : next);
    ++next;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc == 5 ? argv[1] : "";
  const bool from_list = kind == "edition" || kind == "changed";
  if (!from_list && kind != "list" && kind != "raw" && kind != "distinct" && kind != "shuffled" &&
      kind != "copies" && kind != "one-key" && kind != "one-key-shuffled") {
    std::fprintf(stderr,
                 "usage: %s list|raw|distinct|shuffled|copies|one-key|one-key-shuffled SEED BYTES "
                 "FILE\n"
                 "       %s edition|changed SEED LIST FILE\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  if (from_list) {
    Random random(seed);
    return kind == "edition" ? vorn_bench::WriteEdition(random, argv[3], argv[4])
                             : vorn_bench::WriteChanged(random, argv[3], argv[4]);
  }
  return Generate(kind, seed, std::strtoull(argv[3], nullptr, 10), argv[4]);
}
