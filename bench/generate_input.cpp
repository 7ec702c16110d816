// Writes large, plausible inputs for the benchmark, the same bytes for the same seed: binary
// lists of whole entries, raw text of six lines an entry, or the next edition of a list.
//
//   vorn_generate_input list SEED BYTES FILE
//   vorn_generate_input raw SEED BYTES FILE
//   vorn_generate_input edition SEED LIST FILE
//
// BYTES is rounded down to whole entries (173 bytes) or whole groups of six lines (about
// 134 bytes, the lines being of varied lengths). An edition is LIST with 300 edits spread
// over it, as a month of a directory's work makes them: entries changed (a sysop taken
// over), removed, added (new boards) and moved (a board that changed its number, sorted
// elsewhere), a quarter each.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 16> kNameWords{
    "Copper", "Lantern", "Harbor", "Midnight", "Station", "Quasar", "Cedar",  "Hollow",
    "Owl",    "Prairie", "Static", "Granite",  "Byte",    "Raven",  "Aurora", "Zenith"};
constexpr std::array<std::string_view, 12> kPeople{
    "Ada Marchetti",  "J. Okonkwo",    "Tomas Lindqvist", "Priya Raman",
    "Bill Hargreave", "Kaz",           "Sue Ellen Park",  "Dmitri Volkov",
    "M. Dubois",      "R. T. Fenwick", "Lena Brandt",     "Omar F."};
constexpr std::array<std::string_view, 10> kTopics{
    "Files, doors and echomail", "Ham radio and packet",
    "Pascal & C programming",    "Adventure games",
    "Local news and swap shop",  "Genealogy research",
    "Astronomy club board",      "Music trackers, MODs",
    "Amateur fiction",           "Retro computing"};
constexpr std::array<std::string_view, 8> kSpeeds{"300",  "1200", "2400", "9600",
                                                  "14.4", "28.8", "33.6", "56k"};
constexpr std::array<std::string_view, 8> kSoftware{"Nimbus",  "QuillBBS", "Lantern", "HarborNt",
                                                    "Tessera", "Kestrel",  "Osprey",  "Vireo"};

std::string PhoneNumber(Random& random) {
  char text[32];
  std::snprintf(text, sizeof text, "1-%03d-555-%04d", static_cast<int>(200 + random.Below(790)),
                static_cast<int>(random.Below(10000)));
  return text;
}

std::string SystemName(Random& random) {
  std::string name = "The ";
  name += random.Pick(kNameWords);
  name += ' ';
  name += random.Pick(kNameWords);
  if (random.Below(4) == 0) name += " BBS";
  return name;
}

struct Fields {
  std::array<std::string, 6> texts;  // phone, system, sysop, description, speed, software
};

Fields MakeFields(Random& random) {
  return {{PhoneNumber(random), SystemName(random), std::string(random.Pick(kPeople)),
           std::string(random.Pick(kTopics)), std::string(random.Pick(kSpeeds)),
           std::string(random.Pick(kSoftware))}};
}

constexpr std::array<std::size_t, 6> kWidths{20, 30, 30, 30, 4, 8};
constexpr std::int64_t kStamp1980 = 315532800, kStamp2030 = 1893456000;

void AppendCounted(std::string& out, std::string_view text, std::size_t width, char filler) {
  const std::size_t kept = std::min(text.size(), width);
  out.push_back(static_cast<char>(kept));
  out.append(text.substr(0, kept));
  out.append(width - kept, filler);
}

void AppendStamp(std::string& out, std::int64_t stamp) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(stamp));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}

void AppendEntry(std::string& out, Random& random) {
  const Fields fields = MakeFields(random);
  // Most areas are padded with blanks; some with zero bytes, as some old editors left them.
  const char filler = random.Below(8) == 0 ? '\0' : ' ';
  for (std::size_t i = 0; i < 6; ++i) AppendCounted(out, fields.texts[i], kWidths[i], filler);
  const std::int64_t first =
      kStamp1980 + static_cast<std::int64_t>(random.Below(kStamp2030 - kStamp1980));
  AppendStamp(out, first);
  AppendStamp(out, first + static_cast<std::int64_t>(
                               random.Below(static_cast<std::uint64_t>(kStamp2030 - first))));
  AppendCounted(out, random.Below(2) ? "Sysop" : random.Pick(kPeople), 36, ' ');
}

void AppendRawGroup(std::string& out, Random& random) {
  const Fields fields = MakeFields(random);
  for (std::size_t i = 0; i < 6; ++i) {
    std::string line = fields.texts[i];
    switch (random.Below(4)) {
      case 0:  // padded to its field, as the raw export writes it
        line.resize(std::max(line.size(), kWidths[i]), ' ');
        break;
      case 1:  // longer than its field: the import cuts it
        line += " (more than the field holds)";
        break;
      default:  // shorter than its field, as typed by hand
        break;
    }
    out += line;
    out += "\r\n";
  }
}

constexpr std::size_t kEntry = 173;
constexpr std::uint64_t kEdits = 300;

// LIST read and its edition written a MiB at a time.
int WriteEdition(Random& random, const char* list_name, const char* edition_name) {
  const int in = ::open(list_name, O_RDONLY);
  struct stat status {};
  if (in < 0 || ::fstat(in, &status) != 0) {
    std::perror(list_name);
    return 1;
  }
  const int out = ::open(edition_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    std::perror(edition_name);
    return 1;
  }
  const auto entries = static_cast<std::uint64_t>(status.st_size) / kEntry;
  const std::uint64_t stride = std::max<std::uint64_t>(1, entries / kEdits);
  std::string edition;
  std::string moved;  // an entry taken out, to be put back at the next edit's place
  const auto flush = [&](bool last) {
    if (edition.size() < (1u << 20) && !last) return true;
    const bool written =
        ::write(out, edition.data(), edition.size()) == static_cast<ssize_t>(edition.size());
    edition.clear();
    return written;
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
    const std::string_view bytes(chunk.data() + chunk_at, kEntry);
    chunk_at += kEntry;
    if (i % stride != stride / 2 || i / stride >= kEdits) {
      edition.append(bytes);
    } else {
      switch (random.Below(4)) {
        case 0: {  // changed: another sysop
          std::string sysop;
          AppendCounted(sysop, random.Pick(kPeople), 30, ' ');
          edition.append(bytes.substr(0, 52)).append(sysop).append(bytes.substr(83));
          break;
        }
        case 1:  // removed
          break;
        case 2:  // a new board before it
          AppendEntry(edition, random);
          edition.append(bytes);
          break;
        default:  // moved
          edition += moved;
          moved = bytes;
      }
    }
    if (!flush(false)) {
      std::perror(edition_name);
      return 1;
    }
  }
  edition += moved;
  if (!flush(true) || ::close(out) != 0) {
    std::perror(edition_name);
    return 1;
  }
  ::close(in);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool edition = argc == 5 && std::strcmp(argv[1], "edition") == 0;
  if (argc != 5 ||
      (!edition && std::strcmp(argv[1], "list") != 0 && std::strcmp(argv[1], "raw") != 0)) {
    std::fprintf(stderr, "usage: %s list|raw SEED BYTES FILE\n       %s edition SEED LIST FILE\n",
                 argv[0], argv[0]);
    return 2;
  }
  if (edition) {
    Random random(std::strtoull(argv[2], nullptr, 10));
    return WriteEdition(random, argv[3], argv[4]);
  }
  const bool list = std::strcmp(argv[1], "list") == 0;
  Random random(std::strtoull(argv[2], nullptr, 10));
  const std::uint64_t wanted = std::strtoull(argv[3], nullptr, 10);
  const int fd = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(argv[4]);
    return 1;
  }
  std::string chunk;
  std::uint64_t written = 0;
  for (bool done = false; !done;) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      const std::size_t before = chunk.size();
      if (list) {
        AppendEntry(chunk, random);
      } else {
        AppendRawGroup(chunk, random);
      }
      if (written + chunk.size() > wanted) {
        chunk.resize(before);
        done = true;
        break;
      }
    }
    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
      std::perror(argv[4]);
      return 1;
    }
    written += chunk.size();
  }
  if (::close(fd) != 0) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}
