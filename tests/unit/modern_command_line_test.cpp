#include "app/modern_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "formats/registry.h"

namespace vorn {
namespace {

TEST(ModernCommandLine, IsEnteredByADashTheOldSwitchesDoNotTake) {
  struct Case {
    std::vector<std::string> arguments;
    bool modern;
  };
  const Case cases[] = {
      {{"-t", "csv", "LIST.BBS"}, true},
      {{"--help"}, true},
      {{"--version"}, true},
      {{"-"}, true},
      {{"-o", "x.jsonl", "list.bbs"}, true},
      {{"-h"}, false},  // the old usage screen
      {{"-help"}, false},
      {{"-?"}, false},
      {{"-ver"}, false},  // the old version screen
      {{"-version"}, false},
      {{"-T:LIST.BBS"}, false},  // a conversion switch with a dash: banner and usage
      {{"-rt:list.bbs"}, false},
      {{"-B:LIST.TXT"}, false},
      {{"/T:LIST.BBS"}, false},
      {{"LIST.BBS"}, false},
      {{}, false},
      // Options after the files, when the line is no old switch.
      {{"LIST.BBS", "-t", "csv"}, true},
      {{"a.bbs", "b.bbs", "--check"}, true},
      {{"LIST.BBS", "--"}, true},
      {{"LIST.BBS", "-"}, false},      // standard input, no option
      {{"/V", "-q"}, true},            // /V is no switch: it was the usage screen
      {{"/T:LIST.BBS", "-q"}, false},  // the job on the name "LIST.BBS -Q", as ever
      {{"/rt:list.bbs", "-t", "csv"}, false},
      {{"/B:LIST.TXT", "--to=csv"}, false},
      {{"/VER", "--help"}, false},
      {{"/?", "-x"}, false},
      {{"", "/T:LIST.BBS", "-q"}, false},  // blanks before a switch are passed over
      {{" ", "-H", "-q"}, false},
      {{"-T:LIST.BBS", "-q"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsesModernCommandLine(c.arguments), c.modern)
        << ::testing::PrintToString(c.arguments);
  }
}

TEST(ModernCommandLine, TakesOptionsAsGnuToolsDo) {
  const ParsedCommandLine parsed = ParseModernCommandLine(
      std::vector<std::string>{"a.jsonl", "-qfjsonl", "--to", "list", "--out=merged.bbs", "-e",
                               "CP437", "--str", "--no-f", "--", "-b.jsonl", "-"});
  ASSERT_EQ(parsed.error, "");
  const ModernOptions& options = parsed.options;
  EXPECT_EQ(options.from, FormatNamed("jsonl"));
  EXPECT_EQ(options.to, FormatNamed("list"));
  EXPECT_EQ(options.output, "merged.bbs");
  EXPECT_EQ(options.encoding, TextEncoding::kCodePage437);
  EXPECT_TRUE(options.quiet);
  EXPECT_TRUE(options.strict);
  EXPECT_FALSE(options.formula_guard);
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.jsonl", "-b.jsonl", "-"}));
}

TEST(ModernCommandLine, SaysWhatIsWrongInOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-t"}, "option requires an argument -- 't'"},
      {{"--from"}, "option '--from' requires an argument"},
      {{"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
      {{"-t", "xml"}, "unknown format 'xml' for --to (list, raw, report, csv, tsv, jsonl, json)"},
      {{"-f", "report"}, "unknown format 'report' for --from (list, raw, csv, tsv, jsonl, json)"},
      {{"-e", "latin1"}, "unknown encoding 'latin1' (utf-8, cp437)"},
      {{"-o", ""}, "an empty name for --output"},
      {{"-t", "csv", "s.bbs", ""}, "an empty name for an input"},
      {{"-t", "csv", "--", ""}, "an empty name for an input"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseModernCommandLine(c.arguments).error, c.error)
        << ::testing::PrintToString(c.arguments);
  }
  // A long option by any beginning that names only it (--s and --st are --strict and
  // --stamp alike).
  EXPECT_TRUE(ParseModernCommandLine(std::vector<std::string>{"--str"}).options.strict);
  EXPECT_EQ(ParseModernCommandLine(std::vector<std::string>{"--s"}).error,
            "option '--s' is ambiguous");
  EXPECT_TRUE(ParseModernCommandLine(std::vector<std::string>{"--ver"}).options.version);
}

TEST(ModernCommandLine, HelpAndVersionAreInTheFormHelp2manReads) {
  EXPECT_TRUE(HelpText().starts_with("Usage: vorn [OPTION]... [FILE]...\n"));
  for (const char* option :
       {"  -f, --from=FORMAT", "  -t, --to=FORMAT", "  -o, --output=FILE",
        "  -e, --encoding=", "  -q, --quiet", "      --strict", "      --help", "      --version",
        "      --no-formula-guard", "\nExamples:\n", "\nExit status:\n"}) {
    EXPECT_NE(HelpText().find(option), std::string_view::npos) << option;
  }
  EXPECT_TRUE(VersionText().starts_with("vorn 1.10\n"));
  // Every switch of the old command line is named, as is every status a verb ends with.
  const auto names = [](std::string_view help, std::string_view word) {
    for (std::size_t at = help.find(word); at != std::string_view::npos;
         at = help.find(word, at + 1)) {
      const std::size_t after = at + word.size();
      if (after == help.size() || std::isalnum(static_cast<unsigned char>(help[after])) == 0) {
        return true;
      }
    }
    return false;
  };
  for (const std::string_view old_switch :
       {"/T:", "/RT:", "/B:", "/VER", "-VER", "/H", "-H", "/?", "-?"}) {
    EXPECT_TRUE(names(HelpText(), old_switch)) << old_switch;
  }
  const std::string_view statuses =
      std::string_view(HelpText()).substr(HelpText().find("\nExit status:\n"));
  for (const char* status : {"\n  0    all entries converted (--check", "\n  1    --diff",
                             "\n  2    the command line is wrong"}) {
    EXPECT_NE(statuses.find(status), std::string_view::npos) << status;
  }
  // help2man and an 80-column terminal take the help as it stands.
  for (const std::string& text : {std::string(HelpText()), std::string(VersionText())}) {
    std::size_t line = 0;
    for (std::size_t begin = 0; begin < text.size(); ++line) {
      const std::size_t end = std::min(text.find('\n', begin), text.size());
      EXPECT_LE(end - begin, 80U) << "line " << line << ": " << text.substr(begin, end - begin);
      begin = end + 1;
    }
  }
}

}  // namespace
}  // namespace vorn
