// A JSON array of entries: read element by element whatever its layout, its objects read as
// JSON Lines reads them, and what it writes read back byte for byte.
#include "formats/json/json_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "formats/json/json_sink.h"
#include "formats/jsonl/jsonl_source.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "support/entry_bytes.h"
#include "support/reading.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using testing::Outcome;
using testing::Told;

template <typename Source>
Outcome Read(const std::string& text) {
  return testing::ReadThrough<Source>(text);
}

// Two objects with everything a reader passes over or unescapes: braces and brackets
// inside strings, an escaped quote, a member that is no field holding nested values, an
// area, null.
const std::string kFirst =
    R"({"phone":"555-0100","system":"Harbor {the} [board]","sysop":"A \"quoted\" }name",)"
    R"("x":{"y":[1,{"z":"}"}],"w":[]},"first_recorded":"1996-10-20T13:45:30","added_by":null})";
const std::string kSecond =
    R"({"system":"Caf\u00e9","areas":{"phone":{"length":3,"area":"555\u2400\u2400"}}})";

TEST(JsonSource, ReadsAnArrayWhateverItsLayoutAsJsonLinesReadsItsObjects) {
  const Outcome expected = Read<JsonlSource>(kFirst + "\n" + kSecond + "\n");
  ASSERT_EQ(expected.number, 0) << expected.detail;
  ASSERT_EQ(expected.entries.size(), 2u);
  // The same objects spread as other tools write them: over many lines and indented, all
  // on one line, with a byte order mark, CR LF and tabs.
  const std::string pretty_first =
      "  {\n    \"phone\": \"555-0100\",\n    \"system\": \"Harbor {the} [board]\",\n"
      "    \"sysop\": \"A \\\"quoted\\\" }name\",\n    \"x\": {\n      \"y\": [\n        1,\n"
      "        {\n          \"z\": \"}\"\n        }\n      ],\n      \"w\": []\n    },\n"
      "    \"first_recorded\": \"1996-10-20T13:45:30\",\n    \"added_by\": null\n  }";
  const std::string layouts[] = {
      "[\n" + kFirst + ",\n" + kSecond + "\n]\n",
      "[" + kFirst + "," + kSecond + "]",
      "[\n" + pretty_first + ",\n  " + kSecond + "\n]\n",
      "\xEF\xBB\xBF[\r\n\t" + kFirst + "\r\n\t,\r\n\t" + kSecond + "\r\n]\r\n",
      "  [  " + kFirst + "  ,  " + kSecond + "  ]  \n\n",
  };
  for (const std::string& layout : layouts) {
    const Outcome got = Read<JsonSource>(layout);
    EXPECT_EQ(got.number, 0) << layout << "\n" << got.detail;
    EXPECT_EQ(got.entries, expected.entries) << layout;
    EXPECT_EQ(got.told, expected.told) << layout;
  }
  for (const std::string empty : {"[]", "[\n]\n", " [ \n\n ] "}) {
    const Outcome got = Read<JsonSource>(empty);
    EXPECT_EQ(got.number, 0) << empty;
    EXPECT_TRUE(got.entries.empty()) << empty;
  }
}

TEST(JsonSource, RefusesWhatIsNotAnArrayOfObjectsNamingTheLine) {
  struct Case {
    std::string text;
    ErrorNumber number;
    std::string detail;
    std::size_t entries;  // read before the failure
  };
  const std::string one = R"({"phone":"1"})";
  const Case cases[] = {
      {"", 54, "line 1: expected '[', a JSON array of entries", 0},
      {"\n\n", 54, "line 3: expected '[', a JSON array of entries", 0},
      {one + "\n" + one + "\n", 54, "line 1: expected '[', a JSON array of entries", 0},
      {"[1]", 54, "line 1, entry 1: expected an object, an entry of the array", 0},
      {"[" + one + ",]", 54, "line 1, entry 2: expected an object, an entry of the array", 1},
      {"[,]", 54, "line 1, entry 1: expected an object, an entry of the array", 0},
      {"[" + one + "\n" + one + "]", 54,
       "line 2, after entry 1: expected ',' or ']' after an object", 1},
      {"[" + one + "]\n[]", 54, "line 2, after entry 1: text after the array", 1},
      // Brackets out of place inside an object are told of as such.
      {"[" + one.substr(0, one.size() - 1) + "]", 54, "line 1, entry 1: expected ',' or '}'", 0},
      {R"([{"phone":"0",{"phone":"1"}])", 54, "line 1, entry 1: expected a string", 0},
      {"[\n" + one + ",\n", 62, "line 3: the input ends inside the array", 1},
      {"[\n" + one + ",\n{\"phone\":\"2\"", 62, "line 3: the input ends inside the array", 1},
      {"[", 62, "line 1: the input ends inside the array", 0},
      // A failure inside an object spread over lines names the line it is met on.
      {"[\n" + one + ",\n{\n\"phone\":\n true}]", 54,
       "line 5, entry 2: the member \"phone\": expected a string or a number", 1},
      {R"([{"phone":"1" "system":"s"}])", 54, "line 1, entry 1: expected ',' or '}'", 0},
      {R"([{"first_recorded":"1996"}])", 54,
       "entry 1, first_recorded: not a date (YYYY-MM-DDTHH:MM:SS): \"1996\"", 0},
  };
  for (const Case& c : cases) {
    const Outcome got = Read<JsonSource>(c.text);
    EXPECT_EQ(got.number, c.number) << c.text;
    EXPECT_EQ(got.detail, c.detail) << c.text;
    EXPECT_EQ(got.entries.size(), c.entries) << c.text;
  }
  // An object is read in line up to a bound; the array around it is not.
  const std::string huge =
      R"([{"phone":")" + std::string(JsonSource::kLongestObject, 'x') + R"("}])";
  const Outcome refused = Read<JsonSource>(huge);
  EXPECT_EQ(refused.number, 54);
  EXPECT_EQ(refused.detail, "line 1, entry 1: an object longer than 1048576 bytes");
}

// JSON Lines laid out over many lines (jq . of it, json.dump with an indent): the first
// object met unfinished at its line's end says that it goes on past its line, and what reads
// such objects. An object that the input's end cuts short stays one cut short.
TEST(JsonlSource, AnObjectOverManyLinesSaysSoAndWhatReadsIt) {
  const std::string spans =
      "the object does not end on its line, as each does in JSON Lines: jq -c writes one "
      "object a line, and -f json reads a JSON array whose objects span lines (as jq -s "
      "writes it)";
  struct Case {
    std::string text;
    ErrorNumber number;
    std::string detail;
    std::size_t entries;
  };
  const Case cases[] = {
      {"{\n  \"phone\": \"1\",\n  \"system\": \"a\"\n}\n", 54, "line 1: " + spans, 0},
      {R"({"phone":"1"})"
       "\n{\"phone\": \"2\",\n\"system\": \"b\"}\n",
       54, "line 2: " + spans, 1},
      {R"({"phone":"1","areas":{"phone":{"length":)"
       "\n1}}}\n",
       54, "line 1: " + spans, 0},
      {R"({"description":"goes on)"
       "\n\"}\n",
       54, "line 1: " + spans, 0},
      // Met before the line's end, a failure is what it is.
      {"{\"phone\":x\n}\n", 54, "line 1: the member \"phone\": expected a string or a number", 0},
      {R"({"phone":"1")", 62, "line 1: the input ends inside the object, with no line end after it",
       0},
  };
  for (const Case& c : cases) {
    const Outcome got = Read<JsonlSource>(c.text);
    EXPECT_EQ(got.number, c.number) << c.text;
    EXPECT_EQ(got.detail, c.detail) << c.text;
    EXPECT_EQ(got.entries.size(), c.entries) << c.text;
  }
  // What the message advises reads it: the same objects in an array over many lines.
  const Outcome array =
      Read<JsonSource>("[\n{\n  \"phone\": \"1\"\n},\n{\n  \"phone\": \"2\"\n}\n]\n");
  EXPECT_EQ(array.number, 0);
  EXPECT_EQ(array.entries.size(), 2u);
}

// Where two lists part, by entry: -1 when they are the same.
std::ptrdiff_t FirstDifferingEntry(const std::string& got, const std::string& expected) {
  if (got == expected) return -1;
  const auto [at, _] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  return (at - got.begin()) / static_cast<std::ptrdiff_t>(kEntrySize);
}

// What JsonSink writes comes back byte for byte, whatever the entries hold, through the
// lines made ahead on the workers (more than a batch of them) and, on one line, in line.
TEST(JsonSource, GivesBackWhatTheSinkWroteByteForByte) {
  std::mt19937 random(1996);
  std::string list;
  for (int k = 0; k < 3000; ++k) {
    std::string entry = testing::EntryBytes({});
    // Every other entry any bytes at all: its fields then carry their areas.
    if (k % 2 == 1) {
      for (char& c : entry) c = static_cast<char>(random());
    }
    list += entry;
  }
  const testing::TempDir dir;
  {
    OutputFile out(::open((dir / "out.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                   "out.json");
    JsonSink sink(out);
    for (std::size_t at = 0; at < list.size(); at += kEntrySize) {
      ListRecord entry;
      std::copy_n(list.begin() + static_cast<std::ptrdiff_t>(at), kEntrySize, entry.bytes.begin());
      sink.Write(entry);
    }
    sink.Finish();
    out.Close();
  }
  const std::string written = testing::ReadFile(dir / "out.json");
  ASSERT_GT(written.size(), 2 * LineBatches::kBatchBytes);
  std::string back;
  for (const std::string& entry : Read<JsonSource>(written).entries) back += entry;
  EXPECT_EQ(FirstDifferingEntry(back, list), -1);
  // The same array on one line is read in line, across the batches' ends.
  std::string one_line = written;
  std::erase(one_line, '\n');
  back.clear();
  for (const std::string& entry : Read<JsonSource>(one_line).entries) back += entry;
  EXPECT_EQ(FirstDifferingEntry(back, list), -1);
  // An empty array is written whole.
  {
    OutputFile out(::open((dir / "empty.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                   "empty.json");
    JsonSink sink(out);
    sink.Finish();
    out.Close();
  }
  EXPECT_EQ(testing::ReadFile(dir / "empty.json"), "[\n]\n");
}

}  // namespace
}  // namespace vorn
