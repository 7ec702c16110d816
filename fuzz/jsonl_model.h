// Lines of JSON written from the choices (members in any order, some twice, escapes, blanks,
// unknown members, areas, a fault now and then), with the entries, warnings and failure the
// reader must make of them.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jsonl_choices.h"
#include "jsonl_string_writer.h"
#include "listfile/entry_stream.h"
#include "platform/numbered_error.h"
#include "text/entry_builder.h"
#include "text_entry_model.h"

namespace vorn::fuzzing {

// JSON Lines written from the choices, with what the reader must make of them.
class JsonModel {
 public:
  JsonModel(Choices& in, vorn::ImportStamp& stamp) : in_(in), stamp_(stamp) {}

  // Up to four lines, to the first that fails.
  void Write() {
    for (int line = 0; line < 4 && in_.Left() && expected.failure == 0; ++line) Line();
  }

  std::string text;
  Outcome expected;
  std::uint64_t failed_entry = 0;

 private:
  void Line() {
    const unsigned style = in_.Next();
    if (style % 8 == 0) {
      constexpr std::string_view kBlankLines[] = {"", " ", "\t", " \t\r"};
      text += kBlankLines[style / 8 % 4];
      text += '\n';
      return;
    }
    spaced_ = (style & 0x08) != 0;
    escaped_names_ = (style & 0x10) != 0;
    const bool return_before_feed = (style & 0x20) != 0;
    const std::size_t fault = (style & 0x86) == 0x86 ? in_.Next() % kFaultKinds : kFaultKinds;
    ++entry_;
    line_failure_ = 0;
    entry_model_ = ModelEntry();
    used_.reset();
    areas_.reset();
    reserved_.reset();
    if (fault < kMemberFaultCount) reserved_.set(kMemberFaults[fault].member);
    line_told_.clear();
    text_told_ = {};
    area_told_ = {};
    date_told_ = {};
    texts_ = {};
    nulled_.reset();
    area_done_.reset();

    Space();
    if (fault == kNotAnObject) {
      text += 'x';
      Fail(vorn::error::kBadFileMode);
    }
    text += '{';
    const unsigned members = in_.Next() % 12;
    const unsigned fault_at = fault < kMemberFaultCount ? in_.Next() % (members + 1) : members + 1;
    bool first = true;
    for (unsigned i = 0; i <= members; ++i) {
      if (i == fault_at) {
        Comma(first);
        text += kMemberFaults[fault].text;
        Fail(kMemberFaults[fault].failure);
      }
      if (i == members) break;
      Comma(first);
      Member();
    }
    std::size_t fault_ends = std::string::npos;  // where a fault's text that runs on ends
    if (fault == kStringToLineEnd) {
      Comma(first);
      text += R"("system":"never ends)";
      fault_ends = text.size();
    } else if (fault == kNestedWithoutEnd) {
      Comma(first);
      text += R"("notes":)";
      text.append(30000, '[');
    } else {
      if (fault == kCommaBeforeBrace) text += ',';
      Space();
      if (fault != kNoClosingBrace) text += '}';
      if (fault == kNoClosingBrace) fault_ends = text.size();
      if (fault == kTextAfterObject) text += in_.Next() % 2 == 0 ? "x" : "{}";
    }
    const bool fault_first = line_failure_ == 0;
    if (fault >= kMemberFaultCount && fault < kFaultKinds)
      Fail(vorn::error::kBadFileMode);  // after the members
    // An input whose first object names no field holds no entries of a list.
    if (entry_ == 1 && used_.none()) Fail(vorn::error::kBadFileMode);
    Space();
    if (return_before_feed) text += '\r';
    const bool line_feed = in_.Left() || (style & 0x40) == 0;
    // An object that runs on to the end of the input, with no line end after it, is cut
    // short: inside a string up to the end, or after its members, white space at most
    // after it.
    if (fault_first && !line_feed && fault_ends != std::string::npos) {
      const std::string_view after = std::string_view(text).substr(fault_ends);
      const bool runs_to_end =
          fault == kNoClosingBrace ||
          std::none_of(after.begin(), after.end(), [](char c) { return c >= 0 && c < 0x20; });
      if (runs_to_end) line_failure_ = vorn::error::kInputPastEnd;
    }
    if (line_feed) text += '\n';
    // An object that names no field, after the first, is told of.
    if (line_failure_ == 0 && entry_ > 1 && used_.none()) {
      line_told_.push_back({Loss::kEntryWithoutValue, entry_, ""});
    }

    if (line_failure_ != 0) {
      expected.failure = line_failure_;
      failed_entry = entry_;
      return;
    }
    // A text beside its area that says otherwise than the area's text is an edit: the text
    // is stored in the area's place, without a word. A text its field cannot hold as it
    // stands says more than any area.
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
      // A text member null beside an area is the empty text, compared with the area's.
      if (areas_[column] && nulled_[column]) texts_[column] = std::string();
      if (!areas_[column] || !texts_[column]) continue;
      if (text_told_[column].empty() && SaysAsArea(entry_model_.bytes(), column, *texts_[column]))
        continue;
      areas_.reset(column);
      entry_model_.ForgetArea(column);
      entry_model_.Text(column, *texts_[column]);
    }
    const std::string entry = entry_model_.Finish(stamp_);
    expected.entries.push_back(entry);
    expected.told.insert(expected.told.end(), line_told_.begin(), line_told_.end());
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
      if (IsDate(column)) {
        expected.told.insert(expected.told.end(), date_told_[column].begin(),
                             date_told_[column].end());
        continue;
      }
      // What a text lost is moot when an area takes its field's place.
      const std::vector<Told>& lost = areas_[column] ? area_told_[column] : text_told_[column];
      expected.told.insert(expected.told.end(), lost.begin(), lost.end());
    }
    // The damage an area makes, as the list's reader tells it: an entry of zero bytes only,
    // or each length byte past its area.
    if (areas_[0] && entry == std::string(kEntryBytes, '\0')) {
      expected.told.push_back({Loss::kDamagedEntry, entry_, ""});
      return;
    }
    for (const std::size_t column : kTextColumns) {
      if (areas_[column] &&
          static_cast<unsigned char>(entry[kColumns[column].offset]) > kColumns[column].width) {
        expected.told.push_back({Loss::kDamagedEntry, entry_, std::string(kColumns[column].name)});
      }
    }
  }

  // Whether a text stands for just the bytes the field's area gives as its text: its first
  // length byte's worth (the whole area, for a length byte past it), blanks and all.
  static bool SaysAsArea(const std::string& entry, std::size_t column, const std::string& cp437) {
    const ModelColumn& field = kColumns[column];
    const std::size_t length = static_cast<unsigned char>(entry[field.offset]);
    return cp437 == std::string_view(entry).substr(field.offset + 1, std::min(length, field.width));
  }

  // A member passed over, or given again, told of each time.
  void PassedOver(Loss loss = Loss::kIgnoredColumn) { line_told_.push_back({loss, entry_, ""}); }

  // A name as a tool may write it: now and then in another case, with blanks around it, or
  // with its words parted otherwise, which the reader takes for the same name.
  std::string Variant(std::string_view name) {
    std::string variant(name);
    switch (in_.Next() % 8) {
      case 0:
        if (!variant.empty() && variant[0] >= 'a' && variant[0] <= 'z') variant[0] -= 'a' - 'A';
        break;
      case 1:
        for (char& c : variant) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        break;
      case 2:
        variant = " " + variant + " ";
        break;
      case 3:
        for (char& c : variant) c = c == '_' ? ' ' : c;
        variant.insert(variant.size() / 2, "-");
        break;
      default:
        break;
    }
    return variant;
  }

  void Fail(int failure) {
    if (line_failure_ == 0) line_failure_ = failure;
  }

  void Space() {
    if (!spaced_) return;
    constexpr std::string_view kSpaces[] = {"", " ", "\t", "\r ", "", "  "};
    text += kSpaces[in_.Next() % std::size(kSpaces)];
  }
  void Colon() {
    Space();
    text += ':';
    Space();
  }
  void Comma(bool& first) {
    if (!first) {
      Space();
      text += ',';
    }
    first = false;
    Space();
  }

  // A name in quotes, a character here and there escaped.
  void Name(std::string_view name) {
    text += '"';
    for (const char c : name) {
      if (escaped_names_ && in_.Next() % 2 == 1) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
        text += escape;
      } else {
        text += c;
      }
    }
    text += '"';
  }

  // A member given again takes the place of the one before, with a word of it.
  void Member() {
    const unsigned pick = in_.Next() % 12;
    if (pick < kColumns.size() && !reserved_[pick]) {
      const std::string name = Variant(kColumns[pick].name);
      if (used_[pick]) PassedOver(Loss::kMemberTwice);
      used_.set(pick);
      Name(name);
      Colon();
      if (in_.Next() % 8 == 0) {
        text += "null";  // absent, whatever came before; beside an area, the empty text
        entry_model_.Unset(pick);
        texts_[pick].reset();
        nulled_[pick] = !IsDate(pick);
        text_told_[pick].clear();
        date_told_[pick].clear();
      } else if (IsDate(pick)) {
        nulled_.reset(pick);
        DateValue(pick);
      } else {
        nulled_.reset(pick);
        ModelText value = in_.Next() % 8 == 0 ? Number() : String();
        ReadAsNumber(pick, value);
        entry_model_.Text(pick, value.bytes);
        text_told_[pick].clear();
        Tell(text_told_[pick], entry_, pick, value);
        texts_[pick] = value.bytes;
      }
    } else if (pick == kAreas && !reserved_[kAreas]) {
      const std::string name = Variant("areas");
      // Areas given again take the place of all the ones before: each field's text, if it
      // was given, is its value again.
      if (used_[kAreas]) {
        PassedOver(Loss::kMemberTwice);
        for (std::size_t column = 0; column < areas_.size(); ++column) {
          if (!areas_[column]) continue;
          entry_model_.ForgetArea(column);
          if (texts_[column]) entry_model_.Text(column, *texts_[column]);
        }
        areas_.reset();
        area_told_ = {};
        area_done_.reset();
      }
      used_.set(kAreas);
      Name(name);
      Colon();
      if (in_.Next() % 8 == 0) {
        text += "null";
      } else {
        Areas();
      }
    } else {
      const std::string_view name = kUnknownNames[in_.Next() % std::size(kUnknownNames)];
      Name(name);
      Colon();
      PassedOver();
      Value(0);
    }
  }

  // A date as other tools write them too: with a fraction of a second, a zone, or alone.
  void DateValue(std::size_t column) {
    const unsigned y = in_.Next();
    const int year =
        y < 0xFC ? 1902 + static_cast<int>(y % 136) : std::array{1900, 1901, 2038, 2039}[y - 0xFC];
    const unsigned month = 1 + in_.Next() % 12;
    const unsigned d = in_.Next();
    const unsigned day = d < 0xF0 ? 1 + d % 28 : 29 + d % 3;
    const unsigned hour = in_.Next() % 24, minute = in_.Next() % 60, second = in_.Next() % 60;
    constexpr char kSeparators[] = {'T', ' ', 't', 'T'};
    const char separator = kSeparators[in_.Next() % 4];
    char iso[40];
    const unsigned form = in_.Next() % 12;
    if (form == 0) {
      std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", year, month, day);
    } else {
      constexpr std::string_view kEndings[] = {"",    "",  "",  "",       ".000",  ".5",
                                               ",25", "Z", "z", "+02:00", "-0500", ".001-01"};
      std::snprintf(iso, sizeof iso, "%04d-%02u-%02u%c%02u:%02u:%02u%s", year, month, day,
                    separator, hour, minute, second, kEndings[form].data());
    }
    Name(iso);
    const ModelDateValue date = ModelDate(iso);
    date_told_[column].clear();
    if (date.failure != 0) {
      Fail(date.failure);
    } else {
      entry_model_.Date(column, date.stamp);
      if (date.fraction) {
        date_told_[column].push_back(
            {Loss::kFractionOfSecond, entry_, std::string(kColumns[column].name)});
      }
    }
  }

  // {"field": {"length": L, "area": "..."}, ...}, L in any spelling of it, the two members in
  // either order, and now and then one more that is passed over.
  void Areas() {
    text += '{';
    const unsigned count = in_.Next() % 4;
    bool first = true;
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t column = kTextColumns[in_.Next() % kTextColumns.size()];
      Comma(first);
      const std::string name = Variant(kColumns[column].name);
      // An area given again takes the place of the one before.
      if (area_done_[column]) PassedOver(Loss::kMemberTwice);
      area_done_.set(column);
      Name(name);
      Colon();
      // An area null, or both its members null or empty (as Miller writes a table's empty
      // cells), is an area not given: the field's text, if one was given, is its value.
      const unsigned absent = in_.Next() % 16;
      if (absent < 3) {
        constexpr std::string_view kAbsent[] = {"null", R"({"area":null,"length":null})",
                                                R"({"length":"","area":""})"};
        text += kAbsent[absent];
        if (areas_[column]) {
          entry_model_.ForgetArea(column);
          if (texts_[column]) entry_model_.Text(column, *texts_[column]);
        }
        areas_.reset(column);
        area_told_[column].clear();
        continue;
      }
      text += '{';
      const unsigned order = in_.Next();
      const unsigned length = in_.Next();
      ModelText area;
      bool inner_first = true;
      for (unsigned part = 0; part < 3; ++part) {
        const unsigned which = (part + order) % 3;
        if (which == 2 && order % 4 != 0) continue;
        Comma(inner_first);
        if (which == 0) {
          Name(Variant("length"));
          Colon();
          text += LengthSpelled(length, order >> 4);
        } else if (which == 1) {
          Name(Variant("area"));
          Colon();
          area = String();
        } else {
          const std::string_view name = kOtherAreaNames[order / 4 % std::size(kOtherAreaNames)];
          Name(name);
          Colon();
          PassedOver();
          Value(1);
        }
      }
      Space();
      text += '}';
      entry_model_.Area(column, area.bytes, length);
      areas_.set(column);
      area_told_[column].clear();
      Tell(area_told_[column], entry_, column, area);
    }
    Space();
    text += '}';
  }

  // A length byte as a tool that holds numbers as floating point may write it: each is the
  // same whole number.
  static std::string LengthSpelled(unsigned length, unsigned how) {
    std::string digits = std::to_string(length);
    switch (how % 6) {
      case 1:
        return digits + ".0";
      case 2:
        return digits + "e0";
      case 3:
        return digits + ".000E+0";
      case 4:
        return length == 0 ? "0.0e5" : digits + "0e-1";
      case 5:
        return "0." + digits + "e" + std::to_string(digits.size());
      default:
        return digits;
    }
  }

  // Any JSON value, passed over.
  void Value(int depth) {
    switch (in_.Next() % (depth < 2 ? 8 : 6)) {
      case 0:
        text += kNumbers[in_.Next() % std::size(kNumbers)];
        break;
      case 1:
        text += "true";
        break;
      case 2:
        text += "false";
        break;
      case 3:
        text += "null";
        break;
      case 4:
      case 5:
        String();
        break;
      case 6:
      case 7: {
        const bool array = in_.Next() % 2 == 0;
        text += array ? '[' : '{';
        const unsigned count = in_.Next() % 3;
        bool first = true;
        for (unsigned i = 0; i < count; ++i) {
          Comma(first);
          if (!array) {
            Name(kUnknownNames[in_.Next() % std::size(kUnknownNames)]);
            Colon();
          }
          Value(depth + 1);
        }
        Space();
        text += array ? ']' : '}';
        break;
      }
      default:
        break;
    }
  }

  ModelText String() { return JsonStringWriter(in_, text).Write(); }

  // A number where a text is due, and the text it stands for.
  ModelText Number() {
    const NumberText& number = kNumberTexts[in_.Next() % std::size(kNumberTexts)];
    text += number.json;
    ModelText value;
    value.bytes = number.text;
    return value;
  }

  Choices& in_;
  vorn::ImportStamp& stamp_;
  std::uint64_t entry_ = 0;
  // The line being written.
  bool spaced_ = false;
  bool escaped_names_ = false;
  int line_failure_ = 0;
  ModelEntry entry_model_;
  std::bitset<10> used_;                             // the columns and "areas" given
  std::bitset<11> reserved_;                         // those a fault is to give
  std::bitset<9> areas_;                             // the columns whose areas are given
  std::bitset<9> nulled_;                            // the text members whose last value is null
  std::array<std::optional<std::string>, 9> texts_;  // the texts given, in code page 437
  std::vector<Told> line_told_;
  std::array<std::vector<Told>, 9> text_told_;
  std::array<std::vector<Told>, 9> area_told_;
  std::array<std::vector<Told>, 9> date_told_;
  std::bitset<9> area_done_;  // the columns whose areas the line has given
};

}  // namespace vorn::fuzzing
