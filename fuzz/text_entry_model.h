// The entry as the models of the text formats build it: the nine columns, texts turned into
// code page 437 with what they lost on the way, dates turned into stamps, and what a reader
// tells of. Shared by the CSV and JSON Lines models and by the checks of what is read.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/entry_stream.h"
#include "listfile/import_stamp.h"
#include "platform/numbered_error.h"
#include "text/code_page.h"
#include "text/entry_builder.h"

namespace vorn::fuzzing {

// The nine columns as the model knows them: a text's length byte at `offset` and `width`
// characters after it; a date (width 0) four bytes at `offset`, low byte first.
struct ModelColumn {
  std::string_view name;
  std::size_t offset;
  std::size_t width;
};
inline constexpr std::array<ModelColumn, 9> kColumns{{{"phone", 0, 20},
                                                      {"system", 21, 30},
                                                      {"sysop", 52, 30},
                                                      {"description", 83, 30},
                                                      {"speed", 114, 4},
                                                      {"software", 119, 8},
                                                      {"first_recorded", 128, 0},
                                                      {"last_edited", 132, 0},
                                                      {"added_by", 136, 36}}};
inline constexpr std::size_t kAddedBy = 8;
inline constexpr std::size_t kEntryBytes = 173;
inline constexpr std::array<std::size_t, 7> kTextColumns{0, 1, 2, 3, 4, 5, 8};

inline bool IsDate(std::size_t column) { return kColumns[column].width == 0; }

inline std::optional<std::size_t> ColumnOf(std::string_view name) {
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (kColumns[i].name == name) return i;
  }
  return std::nullopt;
}

// What a reader tells of.
struct Told {
  Loss loss;
  std::uint64_t entry;
  std::string field;

  friend bool operator==(const Told&, const Told&) = default;
};

// What reading an input gives: its entries, what was told, and the number it failed with
// (0 for none).
struct Outcome {
  std::vector<std::string> entries;
  std::vector<Told> told;
  int failure = 0;
};

// The accented letters of code page 437, by the combining mark that makes each of them
// from its letter, as a dead key on a keyboard does.
struct Accents {
  char32_t mark;
  std::u32string_view letters;
  std::u32string_view accented;
};
inline constexpr Accents kAccents[] = {
    {0x0300, U"aeiou", U"àèìòù"},
    {0x0301, U"aeiouE", U"áéíóúÉ"},
    {0x0302, U"aeiou", U"âêîôû"},
    {0x0303, U"nN", U"ñÑ"},
    {0x0308, U"aeiouyAOU", U"äëïöüÿÄÖÜ"},
    {0x030A, U"aA", U"åÅ"},
    {0x0327, U"cC", U"çÇ"},
};

// A text in code page 437 and what was lost on the way there.
struct ModelText {
  std::string bytes;
  bool without_byte = false;
  bool not_utf8 = false;
  char32_t last = 0;  // the last character, '?' for one stored as "?"

  // A character below 80h is its own byte; any other is looked for in the table. A
  // combining mark right after a letter it accents is the accented letter instead.
  void Character(char32_t character) {
    for (const Accents& accents : kAccents) {
      const std::size_t letter = accents.letters.find(last);
      if (accents.mark != character || letter == std::u32string_view::npos) continue;
      bytes.pop_back();
      last = 0;
      Character(accents.accented[letter]);
      return;
    }
    last = character;
    if (character < 0x80) {
      bytes.push_back(static_cast<char>(character));
      return;
    }
    for (std::size_t byte = 0; byte < vorn::kCodePage437.size(); ++byte) {
      if (vorn::kCodePage437[byte] == character) {
        bytes.push_back(static_cast<char>(byte));
        return;
      }
    }
    bytes.push_back('?');
    last = '?';
    without_byte = true;
  }

  void NotUtf8() {
    bytes.push_back('?');
    last = '?';
    not_utf8 = true;
  }

  // UTF-8, a character as long as its first byte says: a character cut short (by the end or
  // by a byte that does not continue it), one spelled longer than it needs, a surrogate, one
  // past U+10FFFF, and a byte that starts nothing are one "?" each.
  void Utf8(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
      const auto lead = static_cast<unsigned char>(utf8[i++]);
      if (lead < 0x80) {
        Character(lead);
        continue;
      }
      int more = 0;
      char32_t character = 0;
      char32_t least = 0;
      if (lead >= 0xC0 && lead <= 0xDF) {
        more = 1;
        character = lead & 0x1Fu;
        least = 0x80;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        character = lead & 0x0Fu;
        least = 0x800;
      } else if (lead >= 0xF0 && lead <= 0xF7) {
        more = 3;
        character = lead & 0x07u;
        least = 0x10000;
      } else {
        NotUtf8();
        continue;
      }
      int got = 0;
      while (got < more && i < utf8.size() &&
             (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) {
        character = character << 6 | (static_cast<unsigned char>(utf8[i++]) & 0x3Fu);
        ++got;
      }
      if (got < more || character < least || character > 0x10FFFF ||
          (character >= 0xD800 && character <= 0xDFFF)) {
        NotUtf8();
      } else {
        Character(character);
      }
    }
  }
};

// A speed written as an integer with a fraction of zeros (2400.0), too long for its field
// as it stands and of at most 32 characters, is the integer.
inline constexpr std::size_t kSpeed = 4;
inline void ReadAsNumber(std::size_t column, ModelText& text) {
  const std::string& bytes = text.bytes;
  if (column != kSpeed || bytes.size() <= kColumns[kSpeed].width || bytes.size() > 32) return;
  const std::size_t point = bytes.find('.');
  if (point == 0 || point == std::string::npos || point + 1 == bytes.size()) return;
  if (bytes.find_first_not_of("0123456789") != point) return;
  if (bytes.find_first_not_of('0', point + 1) != std::string::npos) return;
  text.bytes.resize(point);
}

// What a text field tells of: cut, a character without a byte, bytes that are not UTF-8.
inline void Tell(std::vector<Told>& told, std::uint64_t entry, std::size_t column,
                 const ModelText& text) {
  const std::string field(kColumns[column].name);
  if (text.bytes.size() > kColumns[column].width) told.push_back({Loss::kTextCut, entry, field});
  if (text.without_byte) told.push_back({Loss::kNoByteForCharacter, entry, field});
  if (text.not_utf8) told.push_back({Loss::kNotUtf8, entry, field});
}

// A date as the readers take it: "YYYY-MM-DD", alone (its midnight) or with a "T", "t" or
// blank and "HH:MM:SS", then perhaps "." or "," and digits (a fraction, dropped) and perhaps a
// zone, "Z", "z", or a sign with HH, HHMM or HH:MM; at most 64 bytes. The local clock is
// universal time here (the fuzz targets set TZ), so a zone's moment is the time less its
// offset, counted day by day from 1970 on the program's calendar, where every fourth year is
// a leap year. The failure is 54 for a text that is no date, 6 for a moment before or after
// the stamps.
struct ModelDateValue {
  int failure = 0;
  std::int32_t stamp = 0;
  bool fraction = false;  // a fraction of a second that is not zero
};

inline ModelDateValue ModelDate(std::string_view text) {
  ModelDateValue value;
  const auto fits = [&](std::string_view shape, std::size_t at) {
    if (text.size() < at + shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const char c = text[at + i];
      const bool ok = shape[i] == 'd'   ? c >= '0' && c <= '9'
                      : shape[i] == 'T' ? c == 'T' || c == 't' || c == ' '
                                        : c == shape[i];
      if (!ok) return false;
    }
    return true;
  };
  const auto number = [&](std::size_t start, std::size_t count) {
    int result = 0;
    for (std::size_t i = start; i < start + count; ++i) result = result * 10 + (text[i] - '0');
    return result;
  };
  value.failure = vorn::error::kBadFileMode;
  if (text.size() > 64 || !fits("dddd-dd-dd", 0)) return value;
  int hour = 0, minute = 0, second = 0, offset = 0;
  if (text.size() != 10) {
    if (!fits("Tdd:dd:dd", 10)) return value;
    hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    std::size_t at = 19;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
      std::size_t digits = 0;
      while (at + 1 + digits < text.size() && text[at + 1 + digits] >= '0' &&
             text[at + 1 + digits] <= '9') {
        if (text[at + 1 + digits] != '0') value.fraction = true;
        ++digits;
      }
      if (digits == 0) return value;
      at += 1 + digits;
    }
    const std::string_view zone = text.substr(at);
    if (zone == "Z" || zone == "z") {
      offset = 0;
    } else if (!zone.empty()) {
      if (zone[0] != '+' && zone[0] != '-') return value;
      int zone_hours = 0, zone_minutes = 0;
      if (zone.size() == 3 && fits("dd", at + 1)) {
        zone_hours = number(at + 1, 2);
      } else if (zone.size() == 5 && fits("dddd", at + 1)) {
        zone_hours = number(at + 1, 2), zone_minutes = number(at + 3, 2);
      } else if (zone.size() == 6 && fits("dd:dd", at + 1)) {
        zone_hours = number(at + 1, 2), zone_minutes = number(at + 4, 2);
      } else {
        return value;
      }
      if (zone_hours > 23 || zone_minutes > 59) return value;
      offset = (zone[0] == '-' ? -1 : 1) * (zone_hours * 3600 + zone_minutes * 60);
    }
  }
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const auto days_in = [year](int m) {
    if (m == 2) return year % 4 == 0 ? 29 : 28;
    return m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31;
  };
  if (month < 1 || month > 12 || day < 1 || day > days_in(month) || hour > 23 || minute > 59 ||
      second > 59) {
    return value;
  }
  std::int64_t days = day - 1;
  for (int y = 1970; y < year; ++y) days += y % 4 == 0 ? 366 : 365;
  for (int y = year; y < 1970; ++y) days -= y % 4 == 0 ? 366 : 365;
  for (int m = 1; m < month; ++m) days += days_in(m);
  const std::int64_t seconds = ((days * 24 + hour) * 60 + minute) * 60 + second - offset;
  if (seconds < std::numeric_limits<std::int32_t>::min() ||
      seconds > std::numeric_limits<std::int32_t>::max()) {
    value.failure = vorn::error::kMathOverflow;
    return value;
  }
  value.failure = 0;
  value.stamp = static_cast<std::int32_t>(seconds);
  return value;
}

// How the readers match a name to a column: without the blanks around it, without regard to
// ASCII case.
inline std::string Folded(std::string_view name) {
  const std::size_t start = name.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  name = name.substr(start, name.find_last_not_of(' ') + 1 - start);
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// An entry as the model builds it from the values it is given.
class ModelEntry {
 public:
  // A text by the write rule: cut or filled with blanks, its length without trailing blanks.
  // A field whose area is given keeps it.
  void Text(std::size_t column, const std::string& cp437) {
    if (area_given_[column]) return;
    const std::string area = Store(column, cp437);
    bytes_[column_of(column).offset] = static_cast<char>(area.find_last_not_of(' ') + 1);
    given_.set(column);
  }
  void Area(std::size_t column, const std::string& cp437, unsigned length_byte) {
    Store(column, cp437);
    bytes_[column_of(column).offset] = static_cast<char>(length_byte);
    area_given_.set(column);
  }
  // The column's area is absent after all; its text, if given again, is its value.
  void ForgetArea(std::size_t column) { area_given_.reset(column); }
  // The entry so far, before Finish gives it what was not given.
  const std::string& bytes() const { return bytes_; }
  // The column's text or date is absent after all (an area keeps its field).
  void Unset(std::size_t column) { given_.reset(column); }
  void Date(std::size_t column, std::int32_t stamp) {
    const auto value = static_cast<std::uint32_t>(stamp);
    for (std::size_t i = 0; i < 4; ++i) {
      bytes_[column_of(column).offset + i] = static_cast<char>(value >> (8 * i));
    }
    given_.set(column);
  }
  // What was not given comes from the import: its stamp, its name, or an empty text.
  std::string Finish(vorn::ImportStamp& stamp) {
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
      if (given_[column] || area_given_[column]) continue;
      if (IsDate(column)) {
        Date(column, stamp.Get(""));
      } else {
        Text(column, column == kAddedBy ? std::string(vorn::kAddedByStamp) : std::string());
      }
    }
    return bytes_;
  }

 private:
  static const ModelColumn& column_of(std::size_t column) { return kColumns[column]; }
  // The area: the text cut to the field's width, or filled with blanks to it.
  std::string Store(std::size_t column, const std::string& cp437) {
    std::string area = cp437.substr(0, column_of(column).width);
    area.resize(column_of(column).width, ' ');
    bytes_.replace(column_of(column).offset + 1, area.size(), area);
    return area;
  }

  std::string bytes_ = std::string(kEntryBytes, '\0');
  std::bitset<9> given_;
  std::bitset<9> area_given_;
};

}  // namespace vorn::fuzzing
