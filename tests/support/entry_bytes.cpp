/*
 * Builds list-entry fixtures from plain field values in two forms: the packed binary entry and the
 * raw text lines. Both forms cut or pad their text through the same helper, so one set of fields
 * gives matching areas in each. The binary form adds length bytes, dates and the added_by field.
 */
#include "support/entry_bytes.h"

#include <stdexcept>

namespace vorn::testing {

namespace {

std::string Area(const std::string& text, std::size_t width, char filler) {
  std::string area = text.substr(0, width);
  area.resize(width, filler);
  return area;
}

// A length of 0 or more is stored as given, even when it disagrees with the text, so a fixture can
// carry a length byte its area does not match. A negative one stores the text's size, capped at
// the width.
std::string Counted(const std::string& text, std::size_t width, char filler, int length = -1) {
  const int stored = length >= 0 ? length : static_cast<int>(std::min(text.size(), width));
  std::string field(1, static_cast<char>(stored));
  field.append(Area(text, width, filler));
  return field;
}

// Lowest byte first: 0x01020304 becomes 04 03 02 01.
std::string LittleEndian(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i)));
  return bytes;
}

}  // namespace

std::string EntryBytes(const EntryFields& f) {
  std::string entry = Counted(f.phone, 20, f.filler, f.phone_length) +  // offset 0
                      Counted(f.system, 30, f.filler) +                 // 21
                      Counted(f.sysop, 30, f.filler) +                  // 52
                      Counted(f.description, 30, f.filler) +            // 83
                      Counted(f.speed, 4, f.filler) +                   // 114
                      Counted(f.software, 8, f.filler) +                // 119
                      LittleEndian(f.first_date) +                      // 128
                      LittleEndian(f.last_date) +                       // 132
                      Counted(f.added_by, 36, f.filler);                // 136
  // Each counted field takes its width plus one: 21 + 3 * 31 + 5 + 9 + 2 * 4 + 37 = 173.
  if (entry.size() != 173) throw std::logic_error("entry is not 173 bytes");
  return entry;
}

std::string RawGroup(const EntryFields& f) {
  return Area(f.phone, 20, f.filler) + "\r\n" + Area(f.system, 30, f.filler) + "\r\n" +
         Area(f.sysop, 30, f.filler) + "\r\n" + Area(f.description, 30, f.filler) + "\r\n" +
         Area(f.speed, 4, f.filler) + "\r\n" + Area(f.software, 8, f.filler) + "\r\n";
}

}  // namespace vorn::testing
