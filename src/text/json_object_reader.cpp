#include "text/json_object_reader.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/numbered_error.h"
#include "text/byte_classes.h"
#include "text/iso_date.h"
#include "text/message_text.h"

namespace vorn {

namespace {

// Where a string's characters go when they are not kept: only counted.
class Discard {
 public:
  void Append(std::string_view) {}
  void AppendCharacter(char32_t) {}
};

// An escaped character as UTF-8, so that a message shows it as the data holds it (U+0085
// as \u0085, see message_text.h). A surrogate alone has no UTF-8 of its own: it is given the
// three bytes its code point would take, which a message shows as bytes that are not UTF-8.
struct Utf8Character {
  std::array<char, 4> bytes{};
  std::size_t size = 0;
};
Utf8Character Utf8Of(char32_t character) noexcept {
  Utf8Character utf8;
  const auto add = [&utf8](unsigned bits) { utf8.bytes[utf8.size++] = static_cast<char>(bits); };
  if (character < 0x80) {
    add(character);
  } else if (character < 0x800) {
    add(0xC0 | (character >> 6));
    add(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    add(0xE0 | (character >> 12));
    add(0x80 | ((character >> 6) & 0x3F));
    add(0x80 | (character & 0x3F));
  } else {
    add(0xF0 | (character >> 18));
    add(0x80 | ((character >> 12) & 0x3F));
    add(0x80 | ((character >> 6) & 0x3F));
    add(0x80 | (character & 0x3F));
  }
  return utf8;
}

// A member's name read with escapes, which is ASCII when it names anything. It is kept
// whole (the object it stands in is bounded), so that no name is taken for another.
class Name {
 public:
  void Append(std::string_view bytes) { text.append(bytes); }
  void AppendCharacter(char32_t character) {
    const Utf8Character utf8 = Utf8Of(character);
    text.append(utf8.bytes.data(), utf8.size);
  }
  std::string text;
};

// A date's text, which is short: a longer one is no date.
class ShortText {
 public:
  void Append(std::string_view bytes) {
    const std::size_t room = bytes_.size() - length_;
    std::memcpy(bytes_.data() + length_, bytes.data(), std::min(room, bytes.size()));
    length_ += std::min(room, bytes.size());
    cut_ = cut_ || bytes.size() > room;
  }
  void AppendCharacter(char32_t character) {
    const Utf8Character utf8 = Utf8Of(character);
    Append({utf8.bytes.data(), utf8.size});
  }
  std::string_view view() const { return {bytes_.data(), length_}; }
  bool cut() const { return cut_; }

 private:
  std::array<char, kLongestDateText> bytes_{};
  std::size_t length_ = 0;
  bool cut_ = false;
};

// The integer a number as JSON spells it stands for, when it is one from 0 to `largest`,
// however it is written: 2, 2.0, 2e0 and 0.2e1 are all 2, as a tool that holds numbers as
// floating point may write them; 1.5 and 256.0 are none.
std::optional<unsigned> WholeNumber(std::string_view number, unsigned largest) {
  const bool negative = number.starts_with('-');
  if (negative) number.remove_prefix(1);
  const std::size_t e = std::min(number.find_first_of("eE"), number.size());
  // An exponent this far out leaves nothing from 0 to 255 but zero; it is held there, so
  // that any number of digits can be read.
  constexpr std::int64_t kFarthest = 1'000'000'000'000;
  std::int64_t exponent = 0;
  if (e < number.size()) {
    std::string_view digits = number.substr(e + 1);
    const bool below = digits.starts_with('-');
    if (below || digits.starts_with('+')) digits.remove_prefix(1);
    for (const char digit : digits) exponent = std::min(exponent * 10 + (digit - '0'), kFarthest);
    if (below) exponent = -exponent;
  }
  const std::string_view mantissa = number.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::string_view whole = mantissa.substr(0, point);
  std::string_view fraction = mantissa.substr(std::min(point + 1, mantissa.size()));
  // The value is the digits of both, without the zeros that mean nothing, times a power of
  // ten; the digits then end in one that is not zero.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  fraction.remove_suffix(fraction.size() - (fraction.find_last_not_of('0') + 1));
  if (whole.empty())
    fraction.remove_prefix(std::min(fraction.find_first_not_of('0'), fraction.size()));
  std::int64_t scale = exponent - static_cast<std::int64_t>(fraction.size());
  if (fraction.empty()) {
    const std::size_t zeros = whole.size() - (whole.find_last_not_of('0') + 1);
    whole.remove_suffix(zeros);
    scale += static_cast<std::int64_t>(zeros);
  }
  const auto digits = static_cast<std::int64_t>(whole.size() + fraction.size());
  if (digits == 0) return 0;  // -0 and 0.0e5 too
  // A fraction, or more digits than any number up to `largest` has.
  if (scale < 0 || negative || digits + scale > 9) return std::nullopt;
  std::uint64_t value = 0;
  for (const std::string_view part : {whole, fraction}) {
    for (const char digit : part) value = value * 10 + static_cast<unsigned>(digit - '0');
  }
  for (std::int64_t i = 0; i < scale; ++i) value *= 10;
  if (value > largest) return std::nullopt;
  return static_cast<unsigned>(value);
}

}  // namespace

// One object's text, read into the entry builder.
class JsonObjectReader::Parser {
 public:
  Parser(JsonObjectReader& reader, std::string_view text, std::uint64_t first_line, bool cut_short)
      : reader_(reader), text_(text), first_line_(first_line), cut_short_(cut_short) {}

  // Whether the object named a field of a list, or an area.
  bool NamedAField() const { return members_seen_.any() || areas_seen_; }

  void Entry() {
    SkipSpace();
    Expect('{', "an object");
    Members([this](std::string_view name) { Member(name); });
    SkipSpace();
    if (at_ != text_.size()) Fail("text after the object");
    // A text member null beside its field's area is the user clearing the field (a tool
    // that knows nothing of areas sets it so: jq's .sysop=null, an SQL UPDATE ... SET sysop
    // = NULL): the empty text, an edit where the area holds a text.
    for (std::size_t i = 0; nulled_.any() && i < kColumnCount; ++i) {
      const auto column = static_cast<Column>(i);
      if (!nulled_.test(i) || !reader_.builder_.AreaGiven(column)) continue;
      reader_.builder_.BeginText(column);
      reader_.builder_.EndText();
    }
  }

 private:
  // An object may span lines (a pretty-printed array): the line is where the failure was
  // met.
  [[noreturn]] void Fail(const std::string& what) {
    const std::string_view before = text_.substr(0, std::min(at_, text_.size()));
    const auto line =
        first_line_ + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
    std::string where = "line " + std::to_string(line);
    if (reader_.names_entries_) where += ", entry " + std::to_string(reader_.builder_.number());
    where += ": ";
    // An object of JSON Lines met unfinished at its line's end goes on over the lines after
    // it, as jq and json.dump(indent=...) lay objects out.
    if (!reader_.names_entries_ && !cut_short_ && at_ >= text_.size()) {
      RaiseError(error::kBadFileMode, reader_.subject_,
                 where +
                     "the object does not end on its line, as each does in JSON Lines: jq -c "
                     "writes one object a line, and -f json reads a JSON array whose objects "
                     "span lines (as jq -s writes it)");
    }
    if (in_member_) {
      where += "the member \"";
      AppendFromData(where, path_);
      where += "\": ";
    }
    if (cut_short_ && at_ >= text_.size()) {
      RaiseError(error::kInputPastEnd, reader_.subject_,
                 where + "the input ends inside the object, with no line end after it");
    }
    RaiseError(error::kBadFileMode, reader_.subject_, where + what);
  }

  char Next() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) {
      ++at_;
    }
  }

  void Expect(char c, const char* what) {
    if (Next() != c) Fail(std::string("expected ") + what);
    ++at_;
  }

  // The members of an object whose "{" has been read, each handed by name to `member`,
  // which reads its value.
  template <typename Member>
  void Members(Member member) {
    SkipSpace();
    if (Next() == '}') {
      ++at_;
      return;
    }
    for (;;) {
      SkipSpace();
      const std::string_view name = Key();
      SkipSpace();
      Expect(':', "':' after a member's name");
      SkipSpace();
      member(name);
      SkipSpace();
      if (Next() == ',') {
        ++at_;
        continue;
      }
      Expect('}', "',' or '}'");
      return;
    }
  }

  // A member's name: where it has no escape, as it stands in the line.
  std::string_view Key() {
    const std::size_t start = at_ + 1;
    if (Next() == '"' && start <= text_.size()) {
      const std::size_t end =
          start + FindAny(text_.data() + start, text_.size() - start, '"', '\\', '"', true);
      if (end < text_.size() && text_[end] == '"') {
        at_ = end + 1;
        return text_.substr(start, end - start);
      }
    }
    Name name;
    String(name);
    key_ = std::move(name.text);
    return key_;
  }

  void Member(std::string_view name) {
    EntryBuilder& builder = reader_.builder_;
    // The name is kept as far as a failure's message shows it: a name read with escapes is
    // replaced by the next one.
    in_member_ = true;
    path_.assign(name.substr(0, kBytesShown));
    if (NamedAs(name, "areas")) {
      // Areas given again take the place of the ones before, all of them.
      if (std::exchange(areas_seen_, true)) {
        reader_.TellOfMember(Loss::kMemberTwice, name, "comes twice");
        for (std::size_t i = 0; i < kColumnCount; ++i) {
          if (area_fields_.test(i)) builder.ForgetArea(static_cast<Column>(i));
        }
        area_fields_.reset();
      }
      if (!Null()) {
        Expect('{', "an object of areas");
        Members([&](std::string_view field) { Area(field); });
      }
      in_member_ = false;
      return;
    }
    // What --doubles writes beside an entry dropped is the program's own: no loss to tell.
    if (NamedAs(name, "double_of")) {
      Value();
      in_member_ = false;
      return;
    }
    const std::optional<Column> column = ColumnNamed(name);
    if (!column) {
      // What --source wrote beside the fields is the program's own: no loss to tell.
      if (!IsSourceName(name))
        reader_.TellOfMember(Loss::kIgnoredColumn, name, "is no field of a list");
      Value();
      in_member_ = false;
      return;
    }
    // A member given again takes the place of the one before, as in other readers of JSON.
    if (members_seen_.test(static_cast<std::size_t>(*column)))
      reader_.TellOfMember(Loss::kMemberTwice, name, "comes twice");
    members_seen_.set(static_cast<std::size_t>(*column));
    nulled_.reset(static_cast<std::size_t>(*column));
    if (Null()) {
      builder.Forget(*column);
      if (!IsDate(*column)) nulled_.set(static_cast<std::size_t>(*column));
    } else if (IsDate(*column)) {
      if (Next() != '"') {
        // A count of seconds since 1970, as some tools write a date, is refused as a date
        // that is none, with a word of the writer's option that writes dates.
        const std::size_t start = at_;
        ReadNumber();
        const std::string_view number = text_.substr(start, at_ - start);
        if (IsCountSince1970(number)) builder.SetDate(*column, number);
        Fail("expected a date, in a string");
      }
      ShortText date;
      String(date);
      builder.SetDate(*column, date.view(), date.cut());
    } else if (Next() == '"') {
      String(builder.BeginText(*column));
      builder.EndText();
    } else {
      // A number is its text, as a tool that took the field for a number wrote it.
      builder.BeginText(*column).Append(NumberAsText());
      builder.EndText();
    }
    in_member_ = false;
  }

  // {"length": L, "area": "..."} for a text field; null, or both members null, for an area
  // not given (as a tool that makes a table of the areas writes those an entry lacks), or
  // both empty strings (as Miller writes a table's empty cells of them in JSON).
  void Area(std::string_view field) {
    const std::size_t of_areas = path_.size();
    path_.append(".").append(field.substr(0, kBytesShown));
    const std::optional<Column> column = ColumnNamed(field);
    if (!column) Fail("no field of a list has that name");
    if (IsDate(*column)) Fail("a date has no area");
    EntryBuilder& builder = reader_.builder_;
    if (area_fields_.test(static_cast<std::size_t>(*column))) {
      reader_.TellOfMember(Loss::kMemberTwice, path_, "comes twice");
      builder.ForgetArea(*column);
    }
    area_fields_.set(static_cast<std::size_t>(*column));
    if (Null()) {
      path_.resize(of_areas);
      return;
    }
    bool area = false, length = false;
    bool area_null = false, length_null = false;
    bool area_empty = false;
    Expect('{', "an object for an area");
    builder.AreaBegins(*column);
    const std::size_t of_area = path_.size();
    Members([&](std::string_view name) {
      path_.append(".").append(name.substr(0, kBytesShown));
      if (NamedAs(name, "area")) {
        if (std::exchange(area, true))
          reader_.TellOfMember(Loss::kMemberTwice, path_, "comes twice");
        area_null = Null();
        area_empty = text_.substr(at_, 2) == R"("")";
        if (!area_null) {
          String(builder.BeginArea(*column));
          builder.EndArea();
        }
      } else if (NamedAs(name, "length")) {
        if (std::exchange(length, true))
          reader_.TellOfMember(Loss::kMemberTwice, path_, "comes twice");
        length_null = Null() || EmptyString();
        if (!length_null) builder.SetLengthByte(*column, Number(255));
      } else {
        reader_.TellOfMember(Loss::kIgnoredColumn, path_, "is no part of an area");
        Value();
      }
      path_.resize(of_area);
    });
    const bool length_given = length && !length_null;
    const bool area_given = area && !area_null && !(area_empty && !length_given);
    if (!area_given && !length_given) {
      builder.ForgetArea(*column);
    } else if (!area_given || !length_given) {
      Fail(R"(an area needs its "length" and "area")");
    } else {
      builder.AreaEnds(*column);
    }
    path_.resize(of_areas);
  }

  // A number as JSON spells one, as its text; an integral one written with a fraction of
  // zeros (2400.0, as a tool that holds numbers as floating point writes it) as the integer.
  std::string_view NumberAsText() {
    const std::size_t start = at_;
    const std::size_t point = ReadNumber();
    if (at_ == start) Fail("expected a string or a number");
    std::string_view number = text_.substr(start, at_ - start);
    if (point != std::string_view::npos && number.find_first_of("eE") == std::string_view::npos &&
        number.find_first_not_of('0', point - start + 1) == std::string_view::npos) {
      number = number.substr(0, point - start);
    }
    return number;
  }

  bool EmptyString() {
    if (text_.substr(at_, 2) != R"("")") return false;
    at_ += 2;
    return true;
  }

  bool Null() {
    if (text_.substr(at_, 4) != "null") return false;
    at_ += 4;
    return true;
  }

  // A whole number from 0 to `largest`, in any spelling JSON has for it.
  unsigned Number(unsigned largest) {
    const std::size_t start = at_;
    ReadNumber();
    const std::optional<unsigned> number =
        at_ == start ? std::nullopt : WholeNumber(text_.substr(start, at_ - start), largest);
    if (!number) Fail("a number from 0 to " + std::to_string(largest));
    return *number;
  }

  // Any value, passed over; checked all the same, as JSON.
  void Value() {
    const char c = Next();
    if (c == '"') {
      Discard nothing;
      String(nothing);
      return;
    }
    if (c != '{' && c != '[') return Scalar();
    // Nesting is bounded, so that a line of brackets cannot exhaust the stack.
    if (++depth_ > kDeepestValue)
      Fail("values nested deeper than " + std::to_string(kDeepestValue));
    ++at_;
    if (c == '{') {
      Members([this](std::string_view) { Value(); });
    } else {
      Elements();
    }
    --depth_;
  }

  // The values of an array whose "[" has been read.
  void Elements() {
    SkipSpace();
    if (Next() == ']') {
      ++at_;
      return;
    }
    for (;;) {
      SkipSpace();
      Value();
      SkipSpace();
      if (Next() == ',') {
        ++at_;
        continue;
      }
      Expect(']', "',' or ']'");
      return;
    }
  }

  // true, false, null or a number as JSON spells one.
  void Scalar() {
    for (const std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        return;
      }
    }
    const std::size_t start = at_;
    ReadNumber();
    if (at_ == start) Fail("a value");
  }

  // A number as JSON spells one, passed over; where its "." stands (npos for none). Nothing
  // is passed over when it is not a number.
  std::size_t ReadNumber() {
    const std::size_t start = at_;
    const auto digits = [this] {
      const std::size_t first = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - first;
    };
    if (Next() == '-') ++at_;
    const bool zero = Next() == '0';
    const std::size_t integer = digits();
    bool number = integer == 1 || (integer > 1 && !zero);
    std::size_t point = std::string_view::npos;
    if (number && Next() == '.') {
      point = at_++;
      number = digits() > 0;
    }
    if (number && (Next() == 'e' || Next() == 'E')) {
      ++at_;
      if (Next() == '+' || Next() == '-') ++at_;
      number = digits() > 0;
    }
    if (!number) at_ = start;
    return point;
  }

  unsigned Hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Next();
      ++at_;
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        Fail("four hexadecimal digits after \\u");
      }
    }
    return value;
  }

  // A string's characters into `sink` (Append for UTF-8 runs, AppendCharacter for escapes).
  template <typename Sink>
  void String(Sink& sink) {
    Expect('"', "a string");
    for (;;) {
      const std::size_t end =
          at_ + FindAny(text_.data() + at_, text_.size() - at_, '"', '\\', '"', true);
      sink.Append(text_.substr(at_, end - at_));
      at_ = end;
      if (at_ >= text_.size()) Fail("a string that does not end");
      const char c = text_[at_];
      if (c != '"' && c != '\\') Fail("a control character in a string");  // met where it stands
      ++at_;
      if (c == '"') return;
      const char escaped = Next();
      ++at_;
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          sink.AppendCharacter(static_cast<unsigned char>(escaped));
          break;
        case 'b':
          sink.AppendCharacter(0x08);
          break;
        case 'f':
          sink.AppendCharacter(0x0C);
          break;
        case 'n':
          sink.AppendCharacter(0x0A);
          break;
        case 'r':
          sink.AppendCharacter(0x0D);
          break;
        case 't':
          sink.AppendCharacter(0x09);
          break;
        case 'u': {
          char32_t character = Hex4();
          // A surrogate pair spells one character beyond the first 65536; a high surrogate
          // without its low one stands alone, and the escape after it may start a pair.
          while (character >= 0xD800 && character <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            const unsigned low = Hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
              break;
            }
            sink.AppendCharacter(character);
            character = low;
          }
          sink.AppendCharacter(character);
          break;
        }
        default:
          Fail("an unknown escape in a string");
      }
    }
  }

  static constexpr int kDeepestValue = 256;

  JsonObjectReader& reader_;
  std::string_view text_;
  std::uint64_t first_line_;
  bool cut_short_;
  std::size_t at_ = 0;
  std::string key_;  // a name with escapes, unescaped
  int depth_ = 0;
  std::bitset<kColumnCount> members_seen_;
  std::bitset<kColumnCount> nulled_;  // the text members whose last value is null
  std::bitset<kColumnCount> area_fields_;
  bool areas_seen_ = false;
  // The member whose value is being read, for a message: its name, and inside "areas" its
  // path ("areas.system.length"), each name as far as a message shows it.
  bool in_member_ = false;
  std::string path_;
};

void JsonObjectReader::Read(std::string_view text, std::uint64_t first_line, bool cut_short) {
  Parser parser(*this, text, first_line, cut_short);
  parser.Entry();
  if (parser.NamedAField()) return;
  if (builder_.number() == 1) {
    RaiseError(error::kBadFileMode, subject_,
               std::string("line ")
                   .append(std::to_string(first_line))
                   .append(": its first object names none of the members ")
                   .append(ColumnNameList())
                   .append(", so it holds no entries of a list"));
  }
  warnings_.Warn(Loss::kEntryWithoutValue, subject_, builder_.number(), "",
                 "the object names no field of a list");
}

void JsonObjectReader::TellOfMember(Loss loss, std::string_view name, std::string_view what) {
  // A file may bring such a member on every line: the message is made in the same string
  // each time.
  detail_.assign("the member \"");
  AppendFromData(detail_, name);
  detail_.append("\" ").append(what);
  warnings_.Warn(loss, subject_, builder_.number(), "", detail_);
}

}  // namespace vorn
