#include "app/modern_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/modern_help.h"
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

// The job and the stages a line asks for are the rows its options name; a line that names
// none is a conversion, and --help or --version answers any line.
TEST(ModernCommandLine, AsksForTheJobAndStagesItsOptionsName) {
  struct Case {
    std::vector<std::string> arguments;
    std::string_view job;
    std::vector<std::string_view> stages;
  };
  const Case cases[] = {
      {{"-t", "csv", "a.bbs"}, "convert", {}},
      {{"--sort=system", "--unique", "a.bbs"}, "unique", {"unique", "sort"}},
      {{"--sort=system", "a.bbs"}, "convert", {"sort"}},
      {{"--check", "-t", "jsonl"}, "check", {}},
      {{"--diff=system", "--texts", "a.bbs", "b.bbs"}, "diff", {}},
      {{"--list-input-formats"}, "list-input-formats", {}},
      {{"--list-options"}, "list-options", {}},
      {{"--check", "--diff", "--version", "--help"}, "help", {}},
      {{"--version", "--unique=a", "--unique=b"}, "version", {}},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseModernCommandLine(c.arguments);
    const std::string what = ::testing::PrintToString(c.arguments);
    ASSERT_EQ(parsed.error, "") << what;
    const std::string_view job = c.job == "unique" ? "convert" : c.job;
    EXPECT_EQ(parsed.job->name, job) << what;
    std::vector<std::string_view> stages;
    for (const VerbRow* stage : parsed.stages) stages.push_back(stage->name);
    EXPECT_EQ(stages, c.stages) << what;
  }
  // A hidden option is taken by its whole name only: no beginning of another changes.
  EXPECT_TRUE(
      ParseModernCommandLine(std::vector<std::string>{"--list-o"}).options.list_output_formats);
}

// What the parse and the help take for granted of every row, so that a row added wrong
// fails here rather than as a line that parses to nothing.
TEST(VerbTable, EveryRowIsWhole) {
  std::vector<std::string_view> long_names;
  std::string short_names;
  for (const VerbRow& verb : VerbTable()) {
    EXPECT_EQ(&VerbOf(verb.id), &verb) << verb.name;
    ASSERT_FALSE(verb.options.empty()) << verb.name;
    if (verb.makes == Makes::kJob) {
      EXPECT_NE(verb.run, nullptr) << verb.name;
      EXPECT_TRUE(verb.goes_with.empty()) << verb.name;
    } else {
      // A stage is named by an option, added by its row, and a stage of some job.
      EXPECT_NE(verb.naming_option(), nullptr) << verb.name;
      EXPECT_NE(verb.add, nullptr) << verb.name;
      EXPECT_TRUE(std::any_of(VerbTable().begin(), VerbTable().end(), [&](const VerbRow& job) {
        return job.makes == Makes::kJob && verb.goes_with.Has(job.id);
      })) << verb.name;
    }
    // Only the conversion goes without an option of its own: it is the job of a line that
    // names none.
    EXPECT_EQ(verb.naming_option() == nullptr, verb.id == VerbId::kConvert) << verb.name;
    for (const OptionRow& option : verb.options) {
      EXPECT_NE(option.set, nullptr) << option.long_name;
      EXPECT_EQ(option.names_verb, &option == verb.naming_option()) << option.long_name;
      EXPECT_EQ(option.value_name.empty(), option.arity == Arity::kNone) << option.long_name;
      EXPECT_NE(option.hidden, !option.help.empty() || option.composed_help != nullptr)
          << option.long_name;
      EXPECT_EQ(std::count(long_names.begin(), long_names.end(), option.long_name), 0)
          << option.long_name;
      long_names.push_back(option.long_name);
      if (option.short_name != 0) {
        EXPECT_EQ(short_names.find(option.short_name), std::string::npos) << option.short_name;
        short_names += option.short_name;
      }
    }
  }
}

TEST(ModernCommandLine, HelpAndVersionAreInTheFormHelp2manReads) {
  EXPECT_TRUE(HelpText().starts_with("Usage: vorn [OPTION]... [FILE]...\n"));
  for (const char* option :
       {"  -f, --from=FORMAT", "  -t, --to=FORMAT", "  -o, --output=FILE",
        "  -e, --encoding=", "  -q, --quiet", "      --strict", "      --help", "      --version",
        "      --no-formula-guard", "\nExamples:\n", "\nExit status:\n"}) {
    EXPECT_NE(HelpText().find(option), std::string_view::npos) << option;
  }
  // Every option of the table but the hidden ones, at the start of a line, two blanks at
  // least between it and its words, as help2man looks for.
  for (const VerbRow& verb : VerbTable()) {
    for (const OptionRow& option : verb.options) {
      const std::string named = option.Named();
      const std::string label =
          "\n" +
          (option.short_name != 0 ? std::string("  -") + option.short_name + ", "
                                  : std::string(6, ' ')) +
          named;
      const std::size_t line = HelpText().find(label);
      if (option.hidden) {
        EXPECT_EQ(HelpText().find(named), std::string::npos) << named;
        continue;
      }
      ASSERT_NE(line, std::string::npos) << named;
      const std::size_t end = HelpText().find('\n', line + 1);
      const std::string_view shown = std::string_view(HelpText()).substr(line, end - line);
      EXPECT_NE(shown.find("  ", label.size()), std::string_view::npos) << shown;
    }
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
