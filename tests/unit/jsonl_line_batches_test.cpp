// JSON Lines read in batches matched ahead on worker threads: whatever the lines, what the
// job sees is what reading them one by one gives.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "formats/jsonl/jsonl_line_batches.h"
#include "formats/jsonl/jsonl_source.h"
#include "platform/numbered_error.h"
#include "support/reading.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using testing::Outcome;
using testing::Told;

Outcome Read(const std::string& text, ImportStamp& stamp) {
  return testing::ReadThrough<JsonlSource>(text, stamp);
}

// The same lines each read alone, the entries numbered as in the whole.
Outcome ReadOneByOne(const std::vector<std::string>& lines, ImportStamp& stamp) {
  Outcome whole;
  std::uint64_t line_number = 0;
  for (const std::string& line : lines) {
    ++line_number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const Outcome alone = Read(line + "\n", stamp);
    for (const Told& told : alone.told) {
      whole.told.push_back({told.loss, whole.entries.size() + 1, told.field});
    }
    whole.entries.insert(whole.entries.end(), alone.entries.begin(), alone.entries.end());
    if (alone.number != 0) {
      // Its failure names the line or the entry as the whole input numbers them.
      whole.number = alone.number;
      const bool of_line = alone.detail.starts_with("line 1:");
      whole.detail = (of_line ? "line " + std::to_string(line_number)
                              : "entry " + std::to_string(whole.entries.size() + 1)) +
                     alone.detail.substr(of_line ? 6 : 7);
      break;
    }
  }
  return whole;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A line as the writer writes it, of `n`'s own phone number.
std::string WrittenLine(std::size_t n, const std::string& system = "The Copper Lantern",
                        const std::string& areas = "") {
  return R"({"phone":"1-555-)" + std::to_string(n) + R"(","system":")" + system +
         R"(","sysop":"Ada","description":"Files","speed":"2400","software":"Nimbus",)"
         R"("first_recorded":"1989-01-01T00:00:00","last_edited":"1990-12-08T11:32:43",)"
         R"("added_by":"Sysop")" +
         areas + "}";
}

// Lines of every kind, the writer's among them, spread over many batches.
std::vector<std::string> MixedLines(std::size_t count) {
  std::string nul17;
  for (int i = 0; i < 17; ++i) nul17 += "\xE2\x90\x80";
  std::vector<std::string> lines;
  for (std::size_t n = 0; n < count; ++n) {
    switch (n % 13) {
      case 3:  // filler of zero bytes, carried in areas
        lines.push_back(
            WrittenLine(n, "x", R"(,"areas":{"phone":{"length":3,"area":"555)" + nul17 + "\"}}"));
        break;
      case 5:  // cut and told
        lines.push_back(WrittenLine(n, "A system name longer than its field holds"));
        break;
      case 6:  // not in the table
        lines.push_back(WrittenLine(n, "\xE2\x82\xAC uro"));
        break;
      case 7:  // members in another order, an escape: read by the full parser
        lines.push_back(R"({"system":"Q\"uay","phone":")" + std::to_string(n) + "\"}");
        break;
      case 8:
        lines.emplace_back(n % 2 == 0 ? "" : "  \t\r");
        break;
      case 9:  // a date a table of years does not hold, and a line ended by CR LF
        lines.push_back(R"({"phone":")" + std::to_string(n) +
                        R"(","first_recorded":"1901-12-14T00:00:00"})");
        lines.push_back(WrittenLine(n) + "\r");
        break;
      case 11:  // a text unlike its area
        lines.push_back(WrittenLine(n, "x", R"(,"areas":{"system":{"length":1,"area":"y"}})"));
        break;
      default:
        lines.push_back(WrittenLine(n));
    }
  }
  return lines;
}

TEST(JsonlLineBatches, LinesMatchedAheadReadAsTheSameLinesOneByOne) {
  std::vector<std::string> short_lines;  // more to a batch than a worker matches
  for (std::size_t n = 0; n < 3000; ++n) {
    short_lines.push_back(n % 50 == 7 ? R"({"sysop":"x"})"
                                      : R"({"phone":")" + std::to_string(n) + R"(","system":")" +
                                            std::string(70, 's') + "\"}");
  }
  short_lines[2000] = R"({"phone":)";
  std::vector<std::string> long_line = MixedLines(400);  // a line longer than a batch
  long_line.insert(long_line.begin() + 250,
                   WrittenLine(1, std::string(JsonlLineBatches::kBatchBytes * 3 / 2, 'L')));
  // Failures many batches in: of the line, and of an entry's value.
  std::vector<std::string> not_json = MixedLines(3000);
  not_json.insert(not_json.begin() + 2500, R"({"phone":"555",)");
  std::vector<std::string> not_a_date = MixedLines(3000);
  not_a_date.insert(not_a_date.begin() + 2400, R"({"phone":"555","first_recorded":"soon"})");
  std::vector<std::string> too_long = MixedLines(1200);
  too_long.insert(too_long.begin() + 900,
                  WrittenLine(1, std::string(JsonlLineBatches::kLongestLine, 'L')));
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool line_end_last = true;
  };
  const Case cases[] = {
      {"lines of every kind", MixedLines(3000)},
      {"the last line without its end", MixedLines(1500), false},
      {"many short lines", short_lines},
      {"a line longer than a batch", long_line},
      {"a line that is not JSON", not_json},
      {"a value that is not a date", not_a_date},
  };
  for (const Case& c : cases) {
    ImportStamp stamp;
    std::string text = Joined(c.lines);
    if (!c.line_end_last) text.pop_back();
    ASSERT_GT(text.size(), 2 * JsonlLineBatches::kBatchBytes) << c.what;
    const Outcome whole = Read(text, stamp);
    const Outcome alone = ReadOneByOne(c.lines, stamp);
    EXPECT_EQ(whole.entries.size(), alone.entries.size()) << c.what;
    EXPECT_TRUE(whole.entries == alone.entries) << c.what;
    EXPECT_EQ(whole.told, alone.told) << c.what;
    EXPECT_EQ(whole.number, alone.number) << c.what;
    EXPECT_EQ(whole.detail, alone.detail) << c.what;
  }
  // A line longer than the longest taken is refused with its number, after the entries
  // before it.
  ImportStamp stamp;
  const Outcome refused = Read(Joined(too_long), stamp);
  const std::vector<std::string> before(too_long.begin(), too_long.begin() + 900);
  EXPECT_EQ(refused.number, error::kBadFileMode);
  EXPECT_EQ(refused.detail, "line " + std::to_string(before.size() + 1) + ": longer than " +
                                std::to_string(JsonlLineBatches::kLongestLine) + " bytes");
  EXPECT_TRUE(refused.entries == ReadOneByOne(before, stamp).entries);
}

}  // namespace
}  // namespace vorn
