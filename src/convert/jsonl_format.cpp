/*
 * Writes entries as JSON Lines and reads them back, one object a line. The sink puts the nine
 * columns first and adds an "areas" object for fields whose text alone does not give their bytes.
 * On the way in, TakeLine finds the next line that is not blank and holds it, the parser walks it
 * with a single position and hands the values to the entry builder, and Next then consumes the
 * line and gives the finished entry. The held line can be a view into the input's buffer, so the
 * input must not move on until parsing is over.
 */
#include "convert/jsonl_format.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "convert/export_raw.h"
#include "platform/numbered_error.h"

namespace vorn {

namespace {

// The longest line written: every text and every area at three bytes a byte, the names,
// the dates and the punctuation around them.
constexpr std::size_t kTextBytes = kPhoneNumber.capacity + kSystemName.capacity +
                                   kSysopName.capacity + kDescription.capacity +
                                   kMaxModemSpeed.capacity + kSoftware.capacity + kAddedBy.capacity;
// The factor 2 covers a field that appears both as a text and as an area. An escaped quote or
// backslash takes two bytes, which stays within the three counted for a byte.
constexpr std::size_t kLongestEntryLine = 2 * kTextBytes * kLongestGlyph + 2 * kIsoDateSize + 512;
// Write reserves a whole line at once, so the longest one has to fit the output buffer.
static_assert(kLongestEntryLine <= OutputFile::kBufferSize);

char* PutName(char* out, std::string_view name) {
  *out++ = '"';
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  return PutLiteral(out, "\":");
}

// A JSON string of code page 437 bytes: every byte's character is printable once through
// the table, so only the quote and the backslash are escaped.
char* PutJsonText(char* out, std::string_view text) {
  *out++ = '"';
  // One classification of the whole text decides the path: without a quote or backslash it is
  // converted in one call, otherwise byte by byte with a backslash put before each of the two.
  const unsigned classes = ClassifyText(text);
  if ((classes & kQuoteOrBackslash) == 0) {
    out = PutUtf8(out, text, classes);
  } else {
    for (const char byte : text) {
      if (byte == '"' || byte == '\\') *out++ = '\\';
      out = PutUtf8(out, {&byte, 1});
    }
  }
  *out++ = '"';
  return out;
}

// Right for 0 to 999, which covers a length byte. No leading zeros, as JSON demands: 205 gives 2,
// then 205 / 10 % 10 = 0, then 5, while 7 skips both tests and gives one digit.
char* PutSmallNumber(char* out, unsigned number) {
  if (number >= 100) *out++ = static_cast<char>('0' + number / 100);
  if (number >= 10) *out++ = static_cast<char>('0' + number / 10 % 10);
  *out++ = static_cast<char>('0' + number % 10);
  return out;
}

// Where a string's characters go when they are not kept: only counted.
class Discard {
 public:
  void Append(std::string_view) {}
  void AppendCharacter(char32_t) {}
};

// A member's name, which is ASCII when it names anything.
class Name {
 public:
  void Append(std::string_view bytes) {
    if (text.size() < 64) text.append(bytes.substr(0, 64));
  }
  void AppendCharacter(char32_t character) {
    // No column name contains a '?', so a name with an escape beyond ASCII cannot match one by
    // accident.
    text.push_back(character < 0x80 ? static_cast<char>(character) : '?');
  }
  std::string text;
};

// A date's text, which is short.
class ShortText {
 public:
  void Append(std::string_view bytes) {
    // Bytes past the 32 are dropped without an error. A text cut here is still longer than the 19
    // bytes of a full date.
    const std::size_t room = bytes_.size() - length_;
    std::memcpy(bytes_.data() + length_, bytes.data(), std::min(room, bytes.size()));
    length_ += std::min(room, bytes.size());
  }
  void AppendCharacter(char32_t character) {
    const char byte = character < 0x80 ? static_cast<char>(character) : '?';
    Append({&byte, 1});
  }
  std::string_view view() const { return {bytes_.data(), length_}; }

 private:
  std::array<char, 32> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace

void JsonlSink::Write(const ListRecord& entry) {
  char* const start = out_.Reserve(kLongestEntryLine);
  char* out = start;
  *out++ = '{';
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    if (i > 0) *out++ = ',';
    out = PutName(out, NameOf(column));
    if (IsDate(column)) {
      *out++ = '"';
      out = PutIsoDate(out, entry.Stamp(DateOffsetOf(column)));
      *out++ = '"';
    } else {
      out = PutJsonText(out, TextOf(entry, FieldOf(column)));
    }
  }
  // Second pass, for the fields that hold more than their text. The first of them opens the
  // "areas" object and later ones add a comma, so an entry without such fields gets no "areas"
  // member at all.
  bool areas = false;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    if (IsDate(column) || HoldsOnlyItsText(entry, FieldOf(column))) continue;
    out = areas ? PutLiteral(out, ",") : PutLiteral(out, ",\"areas\":{");
    areas = true;
    out = PutName(out, NameOf(column));
    out = PutLiteral(out, "{\"length\":");
    out = PutSmallNumber(out, entry.LengthByte(FieldOf(column)));
    out = PutLiteral(out, ",\"area\":");
    out = PutJsonText(out, entry.Characters(FieldOf(column)));
    *out++ = '}';
  }
  // An "areas" object that was opened is closed before the entry's own object.
  if (areas) *out++ = '}';
  *out++ = '}';
  *out++ = '\n';
  out_.Commit(static_cast<std::size_t>(out - start));
}

// One line's object, read into the entry builder.
class JsonlSource::Parser {
 public:
  Parser(JsonlSource& source, std::string_view text) : source_(source), text_(text) {}

  void Entry() {
    SkipSpace();
    Expect('{', "an object");
    Members([this](std::string_view name) { Member(name); });
    SkipSpace();
    // The line comes without its line feed but may still end in a carriage return, which SkipSpace
    // has just passed over.
    if (at_ != text_.size()) Fail("text after the object");
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    RaiseError(error::kBadFileMode, source_.name(),
               "line " + std::to_string(source_.line_number_) + ": " + what);
  }

  // The end of the line reads as '\0', which matches no character the grammar expects, so callers
  // can test for a character without checking the position first.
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
    // After a comma the loop goes back to Key, which insists on a string, so a comma right before
    // the closing brace is refused.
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
    // The quick path returns a view into the line and copies nothing. On an escape, a control
    // character or a missing end, at_ has not moved, so String starts again at the opening quote
    // and either unescapes the name or raises the error.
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
    EntryBuilder& builder = source_.builder_;
    if (name == "areas") {
      Expect('{', "an object of areas");
      Members([this](std::string_view field) { Area(field); });
      return;
    }
    const std::optional<Column> column = ColumnNamed(name);
    if (!column) {
      source_.WarnOfMember(std::string(name));
      Value();
      return;
    }
    // A null leaves the column not given, so the builder fills it in just as if the member were
    // missing.
    if (Null()) return;  // absent
    if (IsDate(*column)) {
      ShortText date;
      String(date);
      builder.SetDate(*column, date.view());
      return;
    }
    // The characters go straight into the builder's filler, with no string in between; EndText has
    // to follow to complete the value.
    String(builder.BeginText(*column));
    builder.EndText();
  }

  // {"length": L, "area": "..."} for a text field.
  void Area(std::string_view field) {
    const std::optional<Column> column = ColumnNamed(field);
    if (!column || IsDate(*column)) Fail("\"" + std::string(field) + "\" has no area");
    bool area = false, length = false;
    Expect('{', "an object for an area");
    Members([&](std::string_view name) {
      if (name == "area") {
        String(source_.builder_.BeginArea(*column));
        source_.builder_.EndArea();
        area = true;
      } else if (name == "length") {
        source_.builder_.SetLengthByte(*column, Number(255));
        length = true;
      } else {
        Value();
      }
    });
    // "length" and "area" may come in either order, and other members are passed over without a
    // warning, but neither of the two can be left out.
    if (!area || !length) {
      Fail("the area of \"" + std::string(field) + R"(" needs its "length" and "area")");
    }
  }

  bool Null() {
    if (text_.substr(at_, 4) != "null") return false;
    at_ += 4;
    return true;
  }

  // Stops after four digits, so the sum cannot overflow. 300 is read whole and refused against
  // 255; in 25.5 the reading ends at 25 and the caller then fails on the point.
  unsigned Number(unsigned largest) {
    unsigned number = 0;
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start < 4) {
      number = number * 10 + static_cast<unsigned>(text_[at_++] - '0');
    }
    if (at_ == start || number > largest) Fail("a number from 0 to " + std::to_string(largest));
    return number;
  }

  // Any value, passed over.
  void Value() {
    // Nested objects and arrays are handled by recursion, and their strings go through the same
    // checks as those that are kept.
    const char c = Next();
    if (c == '"') {
      Discard nothing;
      String(nothing);
    } else if (c == '{') {
      ++at_;
      Members([this](std::string_view) { Value(); });
    } else if (c == '[') {
      ++at_;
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
    } else {
      // Numbers, true, false and null are passed over as one run of the characters they are
      // spelled with; an empty run means that no value stands here.
      const std::size_t start = at_;
      while (at_ < text_.size() && std::strchr("+-.0123456789Eaeflnrstu", text_[at_]) != nullptr) {
        ++at_;
      }
      if (at_ == start) Fail("a value");
    }
  }

  unsigned Hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Next();
      ++at_;
      // Each digit shifts the earlier ones up by four bits: 00e9 goes 0, 0, 0xE, 0xE9. The end of
      // the line reads as '\0' and fails like any other wrong character.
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
      // Runs between escapes are passed on in one piece. The scan stops at a quote, a backslash or
      // a control character, and the tests below tell these apart.
      const std::size_t end =
          at_ + FindAny(text_.data() + at_, text_.size() - at_, '"', '\\', '"', true);
      sink.Append(text_.substr(at_, end - at_));
      at_ = end;
      if (at_ >= text_.size()) Fail("a string that does not end");
      const char c = text_[at_++];
      if (c == '"') return;
      if (c != '\\') Fail("a control character in a string");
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
          // A surrogate pair spells one character beyond the first 65536.
          if (character >= 0xD800 && character <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            const unsigned low = Hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
              // 0x1F600.
              character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape is no low half, so the first goes to the sink by itself and the
              // second follows as a character of its own.
              sink.AppendCharacter(character);
              character = low;
            }
          }
          sink.AppendCharacter(character);
          break;
        }
        default:
          Fail("an unknown escape in a string");
      }
    }
  }

  JsonlSource& source_;
  std::string_view text_;
  std::size_t at_ = 0;
  std::string key_;  // a name with escapes, unescaped
};

JsonlSource::JsonlSource(InputFile& text, ImportStamp& stamp, Warnings& warnings)
    : text_(text), warnings_(warnings), builder_(stamp, warnings, text.name()) {}

void JsonlSource::WarnOfMember(const std::string& name) {
  // Each unknown name is told of once for the whole input, however many entries carry it.
  if (std::find(warned_members_.begin(), warned_members_.end(), name) != warned_members_.end()) {
    return;
  }
  warned_members_.push_back(name);
  warnings_.Warn(Loss::kIgnoredColumn, text_.name(), entries_ + 1, "",
                 "the member \"" + name + "\" is no field of a list");
}

bool JsonlSource::TakeLine() {
  // HasNext and Next both come here. A line already taken is kept until Next has used it, so
  // asking repeatedly skips nothing.
  if (line_taken_) return true;
  for (;;) {
    std::string_view chunk = text_.Peek();
    if (chunk.empty()) return false;
    // A UTF-8 byte order mark is dropped only at the very start, before any line has been counted.
    if (line_number_ == 0 && chunk.starts_with("\xEF\xBB\xBF")) {
      text_.Consume(3);
      chunk = text_.Peek();
    }
    const std::size_t newline = chunk.find('\n');
    if (newline != std::string_view::npos) {
      line_ = chunk.substr(0, newline);
      // The line stays in the input's buffer, and consumed_ notes how much Next has to release
      // afterwards, the line feed included.
      consumed_ = newline + 1;
    } else {
      // The line goes on past the buffer: it is carried over, piece by piece.
      carried_.assign(chunk);
      text_.Consume(chunk.size());
      for (chunk = text_.Peek(); !chunk.empty(); chunk = text_.Peek()) {
        // Without a line feed find gives npos, and min turns that into the whole chunk. The length
        // is tested before the piece is appended.
        const std::size_t end = std::min(chunk.find('\n'), chunk.size());
        if (carried_.size() + end > kLongestLine) {
          RaiseError(error::kBadFileMode, text_.name(),
                     "line " + std::to_string(line_number_ + 1) + ": longer than " +
                         std::to_string(kLongestLine) + " bytes");
        }
        carried_.append(chunk.substr(0, end));
        text_.Consume(end < chunk.size() ? end + 1 : end);
        if (end < chunk.size()) break;
      }
      line_ = carried_;
      // The pieces of a carried line are consumed already, so nothing is left to release later.
      consumed_ = 0;
    }
    // Blank lines count here, so that error messages give the line's true place in the input, but
    // they make no entry.
    ++line_number_;
    if (line_.find_first_not_of(" \t\r") != std::string_view::npos) {
      line_taken_ = true;
      return true;
    }
    text_.Consume(consumed_);
  }
}

bool JsonlSource::HasNext() { return TakeLine(); }

const ListRecord* JsonlSource::Next() {
  // Meant to follow a HasNext that gave true; the line taken then is used, not read again. The
  // entry returned belongs to the builder, and the next call begins a new one there.
  TakeLine();
  builder_.Begin(++entries_);
  Parser(*this, line_).Entry();
  // Only now may the buffer the line stands in move on.
  line_taken_ = false;
  text_.Consume(consumed_);
  return &builder_.Finish();
}

}  // namespace vorn
