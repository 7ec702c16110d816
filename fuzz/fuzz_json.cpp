// The JSON array reader against the JSON Lines reader: the same objects, laid out as an
// array in any way JSON allows, must give what their lines give. The first byte of an
// input, modulo 2, says what the rest is:
//   0  any bytes, read as an array: read, or refused with 54, 62 (an array that does not
//      end) or 6, and every entry the same once written and read back;
//   1  choices for JSON Lines that the model writes (members in any order, some twice,
//      escapes, unknown members, areas, a fault now and then); then, from the choices still
//      left, the white space around each element and inside each object outside its
//      strings, line breaks among it. Without a fault the entries and warnings are the
//      model's; with one the array is refused too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "formats/json/json_sink.h"
#include "formats/json/json_source.h"
#include "fuzz_support.h"
#include "jsonl_choices.h"
#include "jsonl_model.h"
#include "platform/numbered_error.h"
#include "text_source_checks.h"

namespace {

using vorn::fuzzing::Check;
using vorn::fuzzing::CheckComesBack;
using vorn::fuzzing::CheckFailure;
using vorn::fuzzing::CheckSameEntries;
using vorn::fuzzing::Choices;
using vorn::fuzzing::JsonModel;
using vorn::fuzzing::Outcome;
using vorn::fuzzing::PrintTold;
using vorn::fuzzing::Read;

void FuzzAnyBytes(std::string_view bytes, vorn::ImportStamp& stamp) {
  const Outcome got = Read<vorn::JsonSource>(bytes, stamp);
  Check(got.failure == 0 || got.failure == vorn::error::kBadFileMode ||
            got.failure == vorn::error::kInputPastEnd || got.failure == vorn::error::kMathOverflow,
        "a JSON array refused with a number other than 54, 62 or 6");
  CheckComesBack<vorn::JsonSink, vorn::JsonSource>(got.entries, stamp,
                                                   "entries do not come back from a JSON array");
}

// White space as JSON allows it between tokens, line breaks among it.
std::string_view Space(Choices& choices) {
  constexpr std::string_view kSpaces[] = {"", "", "", " ", "\n", "\n  ", "\r\n\t", " \n \n"};
  return kSpaces[choices.Next() % std::size(kSpaces)];
}

// An object's text with white space after its opening brackets, commas and colons and
// before its closing ones, outside its strings.
std::string Reflowed(std::string_view object, Choices& choices) {
  std::string text;
  bool in_string = false;
  bool escaped = false;
  for (const char c : object) {
    const bool structural = !in_string && (c == '}' || c == ']');
    if (structural) text += Space(choices);
    text += c;
    if (escaped) {
      escaped = false;
    } else if (in_string) {
      escaped = c == '\\';
      in_string = c != '"';
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[' || c == ',' || c == ':') {
      text += Space(choices);
    }
  }
  return text;
}

void FuzzLaidOut(Choices& choices, vorn::ImportStamp& stamp) {
  JsonModel model(choices, stamp);
  model.Write();
  // The objects of the model's lines, those of white space alone left out.
  std::vector<std::string_view> objects;
  for (std::string_view rest = model.text; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    if (line.find_first_not_of(" \t\r") != std::string_view::npos) objects.push_back(line);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  std::string array = std::string(Space(choices)) + "[";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (i > 0) array += std::string(Space(choices)) + ",";
    array += Space(choices);
    array += Reflowed(objects[i], choices);
  }
  array += std::string(Space(choices)) + "]" + std::string(Space(choices));

  const Outcome got = Read<vorn::JsonSource>(array, stamp);
  if (model.expected.failure != 0) {
    Check(got.failure != 0, "an array of a line JSON Lines refuses was read");
    return;
  }
  CheckFailure(got.failure, 0, "an array of lines JSON Lines reads was refused");
  CheckSameEntries(got.entries, model.expected.entries,
                   "the array's entries differ from the model");
  if (got.told != model.expected.told) {
    PrintTold("told", got.told);
    PrintTold("expected", model.expected.told);
    vorn::fuzzing::Fail("the array's warnings differ from the model");
  }
}

}  // namespace

// The models read a date's zone onto universal time: the local clock is that.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static vorn::ImportStamp stamp;  // one reading of the clock, as for a whole run
  const unsigned first = data[0];
  if (first % 2 == 0) {
    FuzzAnyBytes({reinterpret_cast<const char*>(data + 1), size - 1}, stamp);
  } else {
    Choices choices(data + 1, size - 1);
    FuzzLaidOut(choices, stamp);
  }
  return 0;
}
