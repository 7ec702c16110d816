#include "text/json_written_line.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/byte_classes.h"
#include "text/columns.h"

namespace vorn {

namespace {

// What stands before each member's value, as the writer writes it: {"phone": then
// ,"system": and so on.
constexpr auto kMemberOpenings = [] {
  std::array<ComposedText<32>, kColumnCount> openings{};
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    openings[i].Add(i == 0 ? "{\"" : ",\"").Add(kColumnNames[i]).Add("\":");
  }
  return openings;
}();
// What stands before a field's area: "system":{"length": (the dates have none).
constexpr auto kAreaOpenings = [] {
  std::array<ComposedText<32>, kColumnCount> openings{};
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (!IsDate(static_cast<Column>(i))) {
      openings[i].Add("\"").Add(kColumnNames[i]).Add(R"(":{"length":)");
    }
  }
  return openings;
}();

// Whether the N bytes at `a` and `b` are the same, in at most two overlapping loads of a
// fixed size each (the library's comparison is a call for the longer openings).
template <std::size_t N>
bool SameBytes(const char* a, const char* b) noexcept {
  const auto both = [&]<typename Word>(Word) {
    Word x[2];
    Word y[2];
    std::memcpy(&x[0], a, sizeof(Word));
    std::memcpy(&x[1], a + N - sizeof(Word), sizeof(Word));
    std::memcpy(&y[0], b, sizeof(Word));
    std::memcpy(&y[1], b + N - sizeof(Word), sizeof(Word));
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  };
  if constexpr (N >= 8 && N <= 16) {
    return both(std::uint64_t{});
  } else if constexpr (N > 16 && N <= 32) {
    return SameBytes<16>(a, b) && SameBytes<N - 16>(a + 16, b + 16);
  } else {
    return std::memcmp(a, b, N) == 0;
  }
}

// kAhead: on a thread of the program's that must raise nothing and tell nothing.
template <bool kAhead>
class WrittenLine {
 public:
  WrittenLine(std::string_view line, EntryBuilder& builder) : line_(line), builder_(builder) {}

  bool Read() {
    if (!Members(std::make_index_sequence<kColumnCount>())) return false;
    if (Literal(R"(,"areas":{)") && !Areas()) return false;
    if (!Literal("}")) return false;
    for (; at_ < line_.size(); ++at_) {
      const char c = line_[at_];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
  }

 private:
  template <std::size_t... I>
  bool Members(std::index_sequence<I...>) {
    return (Member<I>() && ...);
  }

  // The member of column I, its opening of a size the compiler knows.
  template <std::size_t I>
  bool Member() {
    constexpr auto column = static_cast<Column>(I);
    constexpr std::string_view opening = kMemberOpenings[I].view();
    std::string_view value;
    bool printable = false;
    if (!Literal<opening.size()>(opening.data()) || !PlainString(value, printable)) return false;
    if constexpr (IsDate(column) && kAhead) {
      return builder_.SetQuickDate(column, value);
    } else if constexpr (IsDate(column)) {
      builder_.SetDate(column, value);
    } else {
      if (printable && value.size() <= FieldOf(column).capacity) {
        builder_.SetFittingText<column, /*kBesideArea=*/true>(value);
      } else {
        builder_.BeginText(column).Append(value);
        builder_.EndText();
      }
    }
    return true;
  }

  template <std::size_t N>
  bool Literal(const char* text) {
    if (line_.size() - at_ < N || !SameBytes<N>(line_.data() + at_, text)) return false;
    at_ += N;
    return true;
  }

  bool Literal(std::string_view text) {
    if (line_.size() - at_ < text.size() ||
        std::memcmp(line_.data() + at_, text.data(), text.size()) != 0) {
      return false;
    }
    at_ += text.size();
    return true;
  }

  // A string's bytes, when it holds no escape and no control character; whether they are
  // all printable ASCII, the table's own bytes.
  bool PlainString(std::string_view& value, bool& printable) {
    if (at_ == line_.size() || line_[at_] != '"') return false;
    const std::size_t start = at_ + 1;
    std::size_t end =
        start + FindAnyOrNotPrintable(line_.data() + start, line_.size() - start, '"', '\\');
    printable = end < line_.size() && line_[end] == '"';
    if (!printable && end < line_.size() && static_cast<unsigned char>(line_[end]) >= 0x80) {
      end += FindAny(line_.data() + end, line_.size() - end, '"', '\\', '"', true);
    }
    if (end == line_.size() || line_[end] != '"') return false;
    value = line_.substr(start, end - start);
    at_ = end + 1;
    return true;
  }

  // A length byte: 0 to 255, without leading zeros.
  bool LengthByte(unsigned& number) {
    const std::size_t start = at_;
    number = 0;
    while (at_ < line_.size() && line_[at_] >= '0' && line_[at_] <= '9' && at_ - start < 3) {
      number = number * 10 + static_cast<unsigned>(line_[at_++] - '0');
    }
    const std::size_t digits = at_ - start;
    return digits > 0 && !(digits > 1 && line_[start] == '0') && number <= 255 &&
           at_ < line_.size() && (line_[at_] < '0' || line_[at_] > '9');
  }

  // The areas after "areas":{, in column order, and the brace that ends them.
  bool Areas() {
    std::size_t next = 0;
    for (bool first = true;; first = false) {
      if (!first && !Literal(",")) return Literal("}");
      while (next < kColumnCount &&
             (kAreaOpenings[next].size == 0 || !Literal(kAreaOpenings[next].view()))) {
        ++next;
      }
      if (next == kColumnCount) return false;
      const auto column = static_cast<Column>(next++);
      unsigned length = 0;
      std::string_view area;
      bool printable = false;
      if (!LengthByte(length) || !Literal(R"(,"area":)") || !PlainString(area, printable) ||
          !Literal("}")) {
        return false;
      }
      builder_.AreaBegins(column);
      builder_.SetLengthByte(column, length);
      builder_.BeginArea(column).Append(area);
      builder_.EndArea();
      builder_.AreaEnds(column);
    }
  }

  std::string_view line_;
  EntryBuilder& builder_;
  std::size_t at_ = 0;
};

}  // namespace

bool ReadWrittenLine(std::string_view line, EntryBuilder& builder) {
  return WrittenLine<false>(line, builder).Read();
}

bool MatchWrittenLine(std::string_view line, EntryBuilder& builder) noexcept {
  return WrittenLine<true>(line, builder).Read() && builder.IsWhole();
}

namespace {

class WrittenLineMatcher final : public LineMatcher {
 public:
  WrittenLineMatcher(const std::string& name, ObjectOfLine object_of)
      : builder_(unused_stamp_, Warnings::None(), name), object_of_(object_of) {}

  bool Match(std::string_view line, ListRecord& entry) noexcept override {
    const std::string_view object = object_of_(line);
    if (object.empty()) return false;
    builder_.Begin(0);
    if (!MatchWrittenLine(object, builder_)) return false;
    entry = builder_.entry();
    return true;
  }

 private:
  ImportStamp unused_stamp_;  // a line matched needs no stamp
  EntryBuilder builder_;
  ObjectOfLine object_of_;
};

}  // namespace

std::unique_ptr<LineMatcher> MakeWrittenLineMatcher(const std::string& name,
                                                    ObjectOfLine object_of) {
  return std::make_unique<WrittenLineMatcher>(name, object_of);
}

}  // namespace vorn
