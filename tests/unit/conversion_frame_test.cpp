/*
 * Checks the small steps around a conversion: taking the file name from the command line, deriving
 * the output name from it, and turning the progress mark.
 */
#include "convert/conversion_frame.h"

#include <gtest/gtest.h>

#include "app/screens.h"
#include "platform/numbered_error.h"

namespace vorn {
namespace {

TEST(NameFromCommandLine, TakesEverythingAfterTheSwitch) {
  // The position counts from 1: "/RT:" fills 1 to 4, so the name starts at 5. A start just past
  // the end gives an empty name, not a failure.
  EXPECT_EQ(NameFromCommandLine("/RT:LIST.BBS", 5), "LIST.BBS");
  EXPECT_EQ(NameFromCommandLine("/T:LIST.BBS ", 4), "LIST.BBS ");
  EXPECT_EQ(NameFromCommandLine("/B:", 4), "");
  EXPECT_EQ(NameFromCommandLine("/RT:", 5), "");
}

TEST(BuildOutputName, ReplacesTheLastThreeCharactersWhateverTheyAre) {
  struct Case {
    const char* input;
    const char* suffix;
    const char* expected;
  };
  // No dot is looked for: "LIST" loses "IST" and becomes "LTXT". A name that already ends in the
  // suffix comes back unchanged.
  const Case cases[] = {
      {"LIST.BBS", "TXT", "LIST.TXT"},
      {"LIST", "TXT", "LTXT"},
      {"ABC", "TXT", "TXT"},
      {"LIST.TXT", "BBS", "LIST.BBS"},
      {"LIST.BBS ", "TXT", "LIST.BTXT"},
      {"DIR/LIST.B", "TXT", "DIR/LISTXT"},
      {"A.BBS", "BBS", "A.BBS"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildOutputName(c.input, c.suffix), c.expected) << c.input;
}

TEST(BuildOutputName, RefusesNamesOfFewerThanThreeCharacters) {
  for (const char* input : {"AB", "A", ""}) {
    try {
      BuildOutputName(input, "TXT");
      ADD_FAILURE() << input;
    } catch (const NumberedError& failure) {
      EXPECT_EQ(failure.number(), error::kIllegalFunctionCall);
    }
  }
}

TEST(AdvanceSpinner, TurnsThroughDotPlusStar) {
  const char dot = static_cast<char>(250);
  EXPECT_EQ(NextSpinner('*'), dot);
  EXPECT_EQ(NextSpinner(dot), '+');
  EXPECT_EQ(NextSpinner('+'), '*');
  // Any mark outside the cycle leads to the star.
  EXPECT_EQ(NextSpinner('x'), '*');
  EXPECT_EQ(NextSpinner('\0'), '*');

  char mark = '*';
  std::string shown;
  // The new mark is stored before it is appended, so each pass continues from the last.
  for (int pass = 0; pass < 5; ++pass) shown += mark = NextSpinner(mark);
  EXPECT_EQ(shown, std::string{dot} + "+*" + dot + "+");
}

}  // namespace
}  // namespace vorn
