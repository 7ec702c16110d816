/*
 * Checks two steps of importing raw text: turning a clock reading into a stamp, and reading a file
 * of six lines to an entry into records and warnings. StampFromClock either returns the seconds
 * since 1970 or throws NumberedError, and each outcome has its own test. The source test builds
 * the input, the texts it expects and the warnings it expects in one loop, so the three stay in
 * step. It then reads the input back from a temporary file, with Recording gathering what is told.
 */
#include "formats/raw/raw_source.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "listfile/calendar.h"
#include "platform/numbered_error.h"
#include "support/temp_dir.h"
#include "text/entry_builder.h"

namespace vorn {
namespace {

// The values go into ClockReading by position, so their order here must stay that of its members.
ClockReading Clock(int year, int month, int day, int hour, int minute, int second,
                   std::int32_t nanoseconds = 0) {
  return {year, month, day, hour, minute, second, nanoseconds};
}

TEST(StampFromClock, TakesTheNearestSecondOfTheFullYear) {
  struct Case {
    ClockReading reading;
    std::int64_t stamp;
  };
  // A half second goes up: 499'999'999 ns after 13:45:30 keeps 845819130, while 500'000'000 gives
  // 845819131. The carry has to run through every larger unit, so 13:59:59.6 becomes 14:00:00,
  // which is 870 seconds after 13:45:30.
  const Case cases[] = {
      {Clock(1996, 10, 20, 13, 45, 30), 845819130},
      {Clock(1996, 10, 20, 13, 45, 30, 499'999'999), 845819130},
      {Clock(1996, 10, 20, 13, 45, 30, 500'000'000), 845819131},
      {Clock(1996, 10, 20, 13, 45, 59, 600'000'000), 845819160},  // carries into the minute
      {Clock(1996, 10, 20, 13, 59, 59, 600'000'000), 845820000},  // and into the hour
      {Clock(1996, 10, 20, 23, 59, 59, 700'000'000), 845856000},  // hour 24: the next day
      {Clock(1999, 12, 31, 23, 59, 59, 600'000'000), 946684800},
      {Clock(2000, 1, 1, 0, 0, 0), 946684800},       // no longer an overflow
      {Clock(2026, 12, 22, 8, 26, 40), 1797928000},  // 2026, not 1926
      {Clock(2038, 1, 19, 3, 14, 7), 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(StampFromClock(c.reading), c.stamp) << c.stamp;
}

TEST(StampFromClock, OverflowsFromTheFirstMomentAStampCannotHold) {
  // The last stamp is 2147483647, at 03:14:07. The second reading is within that second but rounds
  // up to 2147483648, so the range has to be checked after rounding.
  for (const ClockReading& reading :
       {Clock(2038, 1, 19, 3, 14, 8), Clock(2038, 1, 19, 3, 14, 7, 500'000'000),
        Clock(2100, 1, 1, 0, 0, 0)}) {
    try {
      StampFromClock(reading);
      ADD_FAILURE() << reading.year;
    } catch (const NumberedError& failure) {
      EXPECT_EQ(failure.number(), error::kMathOverflow);
    }
  }
}

TEST(RawImport, NamesItselfAsWhoAddedEachEntry) { EXPECT_EQ(kAddedByStamp, "VORN v1.10.CW"); }

// Keeps warnings in the order they come, leaving out the unnamed second argument. The views are
// copied into strings, so a warning can be compared after the call that gave it has ended.
class Recording final : public Warnings {
 public:
  void Warn(Loss loss, std::string_view, std::uint64_t entry, std::string_view field,
            std::string_view detail) override {
    told.emplace_back(loss, entry, std::string(field), std::string(detail));
  }
  std::vector<std::tuple<Loss, std::uint64_t, std::string, std::string>> told;
};

// The new command line's reading tells of every line cut to its field, in the order of the
// lines, whether its group is taken six lines at once (ASCII, in the buffer) or line by line
// (a character to decode, a NUL, a group too long to take at once), in either encoding.
TEST(RawTextSource, TellsOfEveryLineCutToItsFieldHoweverItsGroupIsRead) {
  struct Kind {
    const char* what;
    std::string after_cut;  // what follows the kept characters of a long line
  };
  const Kind kinds[] = {{"ASCII", "tail"},
                        {"a character to decode", "t\xc3\xa9il"},
                        {"a NUL", std::string("t\0il", 4)},
                        {"a group too long to take at once", std::string(300, 't')}};
  const std::vector<std::string> names = {"phone",       "system", "sysop",
                                          "description", "speed",  "software"};
  // The same input serves both encodings: its only bytes beyond ASCII stand after the cut, so the
  // texts kept do not depend on how those bytes are decoded.
  for (const TextEncoding encoding : {TextEncoding::kUtf8, TextEncoding::kCodePage437}) {
    std::string text;
    std::vector<std::vector<std::string>> expected;  // each entry's six texts
    std::vector<std::tuple<Loss, std::uint64_t, std::string, std::string>> cuts;
    for (std::size_t n = 0; n < 400; ++n) {
      // Seven entries in a row share a kind, then the next kind follows, so the reader also has to
      // pass from one way of reading to another within a file.
      const Kind& kind = kinds[n / 7 % 4];
      std::vector<std::string> texts;
      for (std::size_t line = 0; line < 6; ++line) {
        const std::size_t capacity = kRawTextFields[line].capacity;
        const bool cut = (n + line) % 5 == 0;
        const std::string kept = std::string(capacity - 1, static_cast<char>('a' + line)) +
                                 static_cast<char>('0' + n % 10);
        text += (cut ? kept + kind.after_cut : kept.substr(0, capacity / 2)) + "\r\n";
        texts.push_back(cut ? kept : kept.substr(0, capacity / 2));
        if (cut) {
          // Warnings count entries from 1, while n starts at 0.
          cuts.emplace_back(
              Loss::kTextCut, n + 1, names[line],
              "a line longer than the field's " + std::to_string(capacity) + " characters");
        }
      }
      expected.push_back(texts);
    }
    testing::TempDir dir;
    testing::WriteFile(dir / "input", text);
    InputFile input = InputFile::Open((dir / "input").string());
    ImportStamp stamp;
    Recording warnings;
    RawTextSource source(input, stamp, encoding, warnings);
    std::vector<std::vector<std::string>> read;
    while (source.HasNext()) {
      const ListRecord& entry = *source.Next();
      std::vector<std::string> texts(kRawTextFields.size());
      // Texts are copied out before Next is called again, so nothing here needs an earlier record
      // to remain.
      for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = TextOf(entry, kRawTextFields[i]);
      read.push_back(texts);
    }
    EXPECT_EQ(read, expected);
    // Compares the whole list, so a missing, extra or misplaced warning fails as well as a wrong
    // one.
    EXPECT_EQ(warnings.told, cuts);
  }
}

}  // namespace
}  // namespace vorn
