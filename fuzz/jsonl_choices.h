// What the JSON Lines model draws on as it writes: the fuzz input as a stream of choices,
// the faults it may put in a line, and the names and numbers it picks from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/numbered_error.h"

namespace vorn::fuzzing {

// The fuzz input's bytes one at a time; zeros once they run out.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned Next() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  bool Left() const { return size_ > 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Members that are not valid, each written where a member goes, the member it is of (kAreas
// for "areas", kNoMember for one that is no field's), and the number it is refused with.
inline constexpr std::size_t kAreas = 9;
inline constexpr std::size_t kNoMember = 10;
struct Fault {
  std::string_view text;
  std::size_t member;
  int failure;
};
inline constexpr Fault kMemberFaults[] = {
    {R"("system":true)", 1, vorn::error::kBadFileMode},
    {R"("sysop":"ab\qc")", 2, vorn::error::kBadFileMode},
    {R"("phone":"\u12G4")", 0, vorn::error::kBadFileMode},
    {"\"phone\":\"a\x01"
     "b\"",
     0, vorn::error::kBadFileMode},
    {R"("areas":{"phone":{"length":256,"area":""}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"speed":{"length":007,"area":"1"}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"phone":{"length":1.5,"area":""}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"phone":{"length":256.0,"area":""}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"phone":{"length":2.55e1,"area":""}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"phone":{"length":-1,"area":""}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"sysop":{"area":"x"}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"speed":{"length":1}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"last_edited":{"length":1,"area":"x"}})", kAreas, vorn::error::kBadFileMode},
    {R"("areas":{"nosuch":{"length":1,"area":"x"}})", kAreas, vorn::error::kBadFileMode},
    {R"("first_recorded":"1996-10-20T13:45")", 6, vorn::error::kBadFileMode},
    {R"("phone" "x")", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":)", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":tru)", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":01)", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":[1,])", kNoMember, vorn::error::kBadFileMode},
    {R"("notes":{"a"})", kNoMember, vorn::error::kBadFileMode},
    {R"("software":{})", 5, vorn::error::kBadFileMode},
    {R"("description":["x"])", 3, vorn::error::kBadFileMode},
    {R"("last_edited":"2038-01-19T03:14:08")", 7, vorn::error::kMathOverflow},
    {R"("first_recorded":"1901-12-13T20:45:51")", 6, vorn::error::kMathOverflow},
};
inline constexpr std::size_t kMemberFaultCount = std::size(kMemberFaults);
// Faults of the line as a whole, after those of a member.
enum LineFault : std::size_t {
  kNoClosingBrace = kMemberFaultCount,
  kTextAfterObject,
  kStringToLineEnd,
  kCommaBeforeBrace,
  kNotAnObject,
  kNestedWithoutEnd,  // a value of brackets opened and never closed, deeper than any stack
  kFaultKinds,
};

// Names that are no field of a list: passed over whatever their value, told of each time. (A
// name is matched without regard to case, blanks, "_" and "-": " Ph_one " is phone, but
// "ph.one" is none.)
inline constexpr std::string_view kUnknownNames[] = {
    "id", "notes", "ph.one", "", "AREA S2", "length", "area", "phone2", "first recording"};
// Members of an area that are neither its length nor its characters.
inline constexpr std::string_view kOtherAreaNames[] = {"id", "note", "Len.gth", ""};
// Numbers as a tool that took a text for a number writes them, and the text each stands for.
struct NumberText {
  std::string_view json;
  std::string_view text;
};
inline constexpr NumberText kNumberTexts[] = {
    {"2400", "2400"},   {"2400.0", "2400"},
    {"-0.00", "-0"},    {"12.5", "12.5"},
    {"1e9", "1e9"},     {"0", "0"},
    {"-1.50", "-1.50"}, {"100000000000000000000.0", "100000000000000000000"}};
inline constexpr std::string_view kNumbers[] = {
    "0", "-1", "12.5", "1e9", "-0.25E-3", "7", "1E+2", "-0", "255", "100000000000000000000"};

}  // namespace vorn::fuzzing
