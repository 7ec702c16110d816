#include "generated_entries.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vorn_bench {
namespace {

template <typename T, std::size_t N>
const T& Pick(Random& random, const std::array<T, N>& items) {
  return items[random.Below(N)];
}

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

constexpr std::array<std::size_t, 6> kWidths{20, 30, 30, 30, 4, 8};
constexpr std::size_t kSysopAt = 52;
constexpr std::int64_t kStamp1980 = 315532800, kStamp2030 = 1893456000;

std::string PhoneNumber(Random& random) {
  // The line's number is drawn before the area's: the order these inputs were first made in.
  const auto line = static_cast<int>(random.Below(10000));
  const auto area = static_cast<int>(200 + random.Below(790));
  char text[32];
  std::snprintf(text, sizeof text, "1-%03d-555-%04d", area, line);
  return text;
}

std::string SystemName(Random& random) {
  std::string name = "The ";
  name += Pick(random, kNameWords);
  name += ' ';
  name += Pick(random, kNameWords);
  if (random.Below(4) == 0) name += " BBS";
  return name;
}

struct Fields {
  std::array<std::string, 6> texts;  // phone, system, sysop, description, speed, software
};

// The braces call each function in their order, left to right.
Fields MakeFields(Random& random) {
  return {{PhoneNumber(random), SystemName(random), std::string(Pick(random, kPeople)),
           std::string(Pick(random, kTopics)), std::string(Pick(random, kSpeeds)),
           std::string(Pick(random, kSoftware))}};
}

void AppendStamp(std::string& out, std::int64_t stamp) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(stamp));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}

// The texts, then two dates from 1980 to 2030, the second not before the first, and the
// "added by".
void AppendFields(std::string& out, const Fields& fields, Random& random) {
  const char filler = random.Below(8) == 0 ? '\0' : ' ';
  for (std::size_t i = 0; i < 6; ++i) AppendCounted(out, fields.texts[i], kWidths[i], filler);
  const std::int64_t first =
      kStamp1980 + static_cast<std::int64_t>(random.Below(kStamp2030 - kStamp1980));
  AppendStamp(out, first);
  AppendStamp(out, first + static_cast<std::int64_t>(
                               random.Below(static_cast<std::uint64_t>(kStamp2030 - first))));
  AppendCounted(out, random.Below(2) ? "Sysop" : APerson(random), 36, ' ');
}

}  // namespace

std::string_view APerson(Random& random) { return Pick(random, kPeople); }

void AppendCounted(std::string& out, std::string_view text, std::size_t width, char filler) {
  const std::size_t kept = std::min(text.size(), width);
  out.push_back(static_cast<char>(kept));
  out.append(text.substr(0, kept));
  out.append(width - kept, filler);
}

void AppendEntry(std::string& out, Random& random) {
  const Fields fields = MakeFields(random);
  AppendFields(out, fields, random);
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

void AppendDistinctEntry(std::string& out, std::uint64_t seed, std::uint64_t index) {
  Random random(seed * 0x9e3779b97f4a7c15ULL + index * 0xbf58476d1ce4e5b9ULL);
  // Ten digits after the country's 1, from 200-000-0000 up, 37 apart: 1-2xx-xxx-xxxx.
  const std::uint64_t number = 2'000'000'000 + index * 37;
  char phone[32];
  std::snprintf(phone, sizeof phone, "1-%03u-%03u-%04u", static_cast<unsigned>(number / 10'000'000),
                static_cast<unsigned>(number / 10'000 % 1000),
                static_cast<unsigned>(number % 10'000));
  char number_text[16];
  std::snprintf(number_text, sizeof number_text, "#%09llu ",
                static_cast<unsigned long long>(index));
  std::string system = number_text;
  system += Pick(random, kNameWords);
  system += ' ';
  system += Pick(random, kNameWords);
  Fields fields{{phone, system, std::string(Pick(random, kPeople)),
                 std::string(Pick(random, kTopics)), std::string(Pick(random, kSpeeds)),
                 std::string(Pick(random, kSoftware))}};
  AppendFields(out, fields, random);
}

void ChangeSysop(char* entry, Random& random) {
  char* const area = entry + kSysopAt;
  const std::string_view now(area + 1,
                             std::min<std::size_t>(static_cast<unsigned char>(*area), 30));
  std::size_t person = random.Below(kPeople.size());
  if (kPeople[person] == now) person = (person + 1) % kPeople.size();
  std::string sysop;
  AppendCounted(sysop, kPeople[person], 30, ' ');
  std::copy(sysop.begin(), sysop.end(), area);
}

}  // namespace vorn_bench
