// What a person sees on a real terminal: the program run in tmux at 80x25.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/entry_bytes.h"
#include "support/expected_screens.h"
#include "support/temp_dir.h"
#include "support/tmux_screen.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kYellow = 93, kGrey = 90, kLightGrey = 37, kBlack = 40, kDefault = -1;

std::string Entries(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += EntryBytes({});
  return list;
}

// Prints `count` numbered lines, leaving the cursor on the row below them.
std::string PrintLines(int count) {
  return "i=1; while [ $i -le " + std::to_string(count) + " ]; do echo line $i; i=$((i+1)); done\n";
}

// Whether a row of the screen is the new command line's progress line.
bool ShowsProgress(const std::vector<std::string>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
    return row.starts_with("vorn: ") && row.find(" entries, ") != std::string::npos &&
           row.ends_with(" MB/s");
  });
}

class Screen : public ::testing::Test {
 protected:
  TempDir dir_;
  TmuxScreen terminal_;
};

TEST_F(Screen, TheBannerShowsTheInitialsInYellowAndTheSeparatorsInGrey) {
  WriteFile(dir_ / "LIST.BBS", Entries(1));
  ASSERT_EQ(terminal_.Run(dir_.path(), "$VORN /RT:LIST.BBS"), 0);
  const auto rows = terminal_.Rows();
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], kBannerText);
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], "LIST.TXT created...");

  const auto banner = terminal_.Cells()[1];
  ASSERT_GE(banner.size(), 66u);
  const std::string text = kBannerText;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int expected = kLightGrey;
    if (i == 0 || i == 9 || i == 13 || i == 18 || i == 39 || i == 47) expected = kYellow;
    if (i == 37 || i == 38 || i == 56 || i == 57) expected = kGrey;
    EXPECT_EQ(banner[i].glyph, std::string(1, text[i])) << "column " << i + 1;
    EXPECT_EQ(banner[i].foreground, expected) << "column " << i + 1;
    EXPECT_EQ(banner[i].background, kBlack) << "column " << i + 1;
  }
}

TEST_F(Screen, TheVersionAndUsageScreensComeWithoutColour) {
  ASSERT_EQ(terminal_.Run(dir_.path(), "$VORN /ver\n$VORN /?"), 0);
  const auto rows = terminal_.Rows();
  std::vector<std::string> expected = kVersionLines;
  expected.insert(expected.end(), kUsageLines.begin(), kUsageLines.end());
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 16), expected);
  for (const auto& row : terminal_.Cells()) {
    for (const ScreenCell& cell : row) EXPECT_EQ(cell.foreground, kDefault);
  }
}

TEST_F(Screen, ThePointerToTheNewCommandLineFollowsTheUsageScreenInTheTerminalsColours) {
  ASSERT_EQ(terminal_.Run(dir_.path(), "$VORN list.bbs"), 0);
  const auto rows = terminal_.Rows();
  std::vector<std::string> expected{"", kBannerText, ""};
  expected.insert(expected.end(), kUsageLines.begin(), kUsageLines.end());
  expected.emplace_back(
      "vorn: the usage of the old command line; try 'vorn --help' for the new one");
  ASSERT_GE(rows.size(), expected.size());
  EXPECT_EQ(
      std::vector<std::string>(rows.begin(), rows.begin() + static_cast<long>(expected.size())),
      expected);
  const ScreenCell first = terminal_.Cells()[expected.size() - 1][0];
  EXPECT_EQ(first.foreground, kDefault);
  EXPECT_EQ(first.background, kDefault);
}

TEST_F(Screen, TheBlockGoesAtTheCursorAndNeverOverWhatWasThere) {
  WriteFile(dir_ / "LIST.BBS", Entries(2));
  for (const int start_row : {1, 21, 22, 25}) {
    ASSERT_EQ(terminal_.Run(dir_.path(), PrintLines(start_row - 1) + "$VORN /RT:LIST.BBS"), 0);
    std::vector<std::string> expected;
    for (int line = 1; line < start_row; ++line) expected.push_back("line " + std::to_string(line));
    for (const char* row : {"", kBannerText, "", "LIST.TXT created..."}) expected.emplace_back(row);
    expected.emplace_back();  // where the cursor is left
    const std::size_t scrolled = expected.size() > 25 ? expected.size() - 25 : 0;
    expected.erase(expected.begin(), expected.begin() + static_cast<long>(scrolled));
    expected.resize(25);
    EXPECT_EQ(terminal_.Rows(), expected) << "start row " << start_row;
  }
}

TEST_F(Screen, AFailureMidJobLeavesTheMarkAndReportsBelowIt) {
  WriteFile(dir_ / "LIST.BBS", Entries(4));
  fs::create_symlink("/dev/full", dir_ / "LIST.TXT");
  ASSERT_EQ(terminal_.Run(dir_.path(), "$VORN /RT:LIST.BBS\necho \"exit $?\"\nprintf after"), 0);
  const auto rows = terminal_.Rows();
  // Four entries show the dot, "+", "*" and the dot again: the last one stays.
  EXPECT_EQ(rows[3], "Working. \xc2\xb7");
  EXPECT_EQ(rows[4], "Disk Full.");
  EXPECT_EQ(rows[5], "");
  EXPECT_EQ(rows[6], "exit 61");
  EXPECT_EQ(rows[7], "after");
  const auto cells = terminal_.Cells();
  EXPECT_EQ(cells[4][0].foreground, kLightGrey);
  EXPECT_EQ(cells[4][0].background, kBlack);
  // The terminal has its own attributes back once the program has ended.
  EXPECT_EQ(cells[7][0].foreground, kDefault);
  EXPECT_EQ(cells[7][0].background, kDefault);
}

TEST_F(Screen, NoColourAndDumbTerminalsGetTheSameText) {
  WriteFile(dir_ / "LIST.BBS", Entries(1));
  ASSERT_EQ(
      terminal_.Run(dir_.path(), "NO_COLOR=1 $VORN /RT:LIST.BBS\nTERM=dumb $VORN /RT:LIST.BBS"), 0);
  const auto rows = terminal_.Rows();
  const std::vector<std::string> block{"", kBannerText, "", "LIST.TXT created..."};
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4), block);
  // On a dumb terminal "Working." keeps a line of its own, as on a pipe.
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 4, rows.begin() + 9),
            (std::vector<std::string>{"", kBannerText, "", "Working.", "LIST.TXT created..."}));
  for (const auto& row : terminal_.Cells()) {
    for (const ScreenCell& cell : row) EXPECT_EQ(cell.foreground, kDefault);
  }
}

TEST_F(Screen, AFileNameNeverControlsTheTerminal) {
  // A name that would set the window's title and clear the screen.
  const std::string name = "\x1b]0;X\a\x1b[2J x.bbs";
  WriteFile(dir_ / name, Entries(1));
  ASSERT_EQ(terminal_.Run(dir_.path(),
                          PrintLines(2) + "$VORN \"/RT:$(printf '\\033]0;X\\007\\033[2J x.bbs')\""),
            0);
  const auto rows = terminal_.Rows();
  EXPECT_EQ(rows[0], "line 1");  // nothing cleared
  EXPECT_EQ(rows[1], "line 2");
  EXPECT_EQ(rows[5], "?]0;X??[2J X.TXT created...");
  EXPECT_NE(terminal_.Title(), "X");
  EXPECT_TRUE(fs::exists(dir_ / "\x1b]0;X\a\x1b[2J X.TXT"));  // the file has its real name
}

// The new command line shows a name's control characters as escapes, on a terminal as in a
// log: one message, one line.
TEST_F(Screen, TheNewCommandLineShowsANamesControlCharactersAsEscapes) {
  // Missing, and with a field cut, so that an error and a warning both name the file.
  WriteFile(dir_ / "\x1b]0;X\a\x1b[2J.csv", "speed\r\n115200\r\n");
  ASSERT_EQ(terminal_.Run(dir_.path(), PrintLines(2) +
                                           "n=\"$(printf '\\033]0;X\\007\\033[2J')\"\n"
                                           "$VORN -o out.bbs \"$n.csv\"; $VORN -t csv \"$n.bbs\""),
            53);
  const auto rows = terminal_.Rows();
  EXPECT_EQ(rows[0], "line 1");  // nothing cleared
  EXPECT_EQ(rows[2] + rows[3],
            R"(vorn: \x1B]0;X\x07\x1B[2J.csv: warning: entry 1, speed: a text of 6 characters )"
            "for a field of 4, cut to fit");
  EXPECT_EQ(rows[4],
            R"(vorn: \x1B]0;X\x07\x1B[2J.bbs: File Not Found. (No such file or directory))");
  EXPECT_NE(terminal_.Title(), "X");
}

TEST_F(Screen, AFieldNeverControlsTheTerminal) {
  // A system name that would set the window's title and clear the screen, and a sysop
  // name that would turn the text red, written as they stand in code page 437: as the
  // report to standard output, as raw text through -o.
  WriteFile(dir_ / "list.bbs", EntryBytes({.system = "\x1b]0;X\a\x1b[2J", .sysop = "\x1b[31mRed"}));
  ASSERT_EQ(
      terminal_.Run(dir_.path(), PrintLines(2) + "$VORN -q -t report -e cp437 list.bbs\n"
                                                 "$VORN -q -t raw -e cp437 -o /dev/tty list.bbs"),
      0);
  const auto rows = terminal_.Rows();
  EXPECT_EQ(rows[0], "line 1");  // nothing cleared
  EXPECT_EQ(rows[1], "line 2");
  EXPECT_EQ(rows[2], "Phone Number: 555-0100");
  EXPECT_EQ(rows[3], "System Name: ?]0;X??[2J");
  EXPECT_EQ(rows[4], "Sysop Name: ?[31mRed");
  EXPECT_EQ(rows[10], "Added by: Tester");
  EXPECT_EQ(rows[13], "?]0;X??[2J");
  EXPECT_EQ(rows[14], "?[31mRed");
  EXPECT_NE(terminal_.Title(), "X");
  for (const auto& row : terminal_.Cells()) {
    for (const ScreenCell& cell : row) EXPECT_EQ(cell.foreground, kDefault);
  }
}

TEST(LowTerminal, ShowsWhatATallOneShows) {
  // A terminal of fewer than four rows cannot move back up over the rows that make room
  // for the banner: what scrolls through it is what a tall one shows.
  TempDir dir;
  WriteFile(dir / "LIST.BBS", Entries(1));
  std::vector<std::vector<std::string>> seen;
  for (const int rows : {25, 3, 2}) {
    TmuxScreen terminal(rows);
    ASSERT_EQ(terminal.Run(dir.path(), "$VORN /RT:LIST.BBS\nprintf after"), 0);
    seen.push_back(terminal.History());
  }
  const std::vector<std::string> tall{"", kBannerText, "", "LIST.TXT created...", "after"};
  EXPECT_EQ(seen[0], tall);
  EXPECT_EQ(seen[1], tall);
  EXPECT_EQ(seen[2], tall);
}

TEST_F(Screen, StoppedAndContinuedTheJobRedrawsItsLineBelowTheShells) {
  // Ctrl-Z while a job runs, something typed while it is stopped, then fg.
  std::string text;
  const std::string group = RawGroup({});
  text.reserve(group.size() * 2'000'000);
  for (int i = 0; i < 2'000'000; ++i) text += group;
  WriteFile(dir_ / "SELF.BBS", text);
  text.clear();
  std::thread stop([&] {
    // Stopped while it writes its new list, which has no name until it is whole.
    for (int waited = 0; waited < 1000; ++waited) {
      if (UnnamedFileOpenIn(dir_.path())) {
        terminal_.SendKeys("C-z");
        // Continued once the shell has gone on while it was stopped.
        for (int tries = 0; tries < 500; ++tries) {
          const auto rows = terminal_.Rows();
          if (std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
                return row.ends_with("typed while stopped");
              })) {
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        WriteFile(dir_ / "resume", "");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    WriteFile(dir_ / "resume", "");
  });
  const int script_exit = terminal_.Run(
      dir_.path(),
      "set -m\n$VORN /B:SELF.BBS\necho 'typed while stopped'\n"
      "while [ ! -e resume ]; do sleep 0.05; done\nfg\necho \"exit $?\"\nprintf after",
      "bash");
  stop.join();
  ASSERT_EQ(script_exit, 0);
  const auto rows = terminal_.Rows();
  const auto stopped = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
    return row.ends_with("typed while stopped");
  });
  ASSERT_NE(stopped, rows.end()) << ::testing::PrintToString(rows);
  const auto row = static_cast<std::size_t>(stopped - rows.begin());
  EXPECT_TRUE(rows[row].starts_with("Working. ")) << rows[row];
  // While stopped, the terminal had its own attributes back.
  const auto cells = terminal_.Cells();
  const std::size_t typed = cells[row].size() - std::string("typed while stopped").size();
  EXPECT_EQ(cells[row][typed].foreground, kDefault);
  EXPECT_EQ(cells[row][typed].background, kDefault);
  // The shell names the job it continues; the job's line comes again below, never inside
  // the shell's lines.
  ASSERT_LT(row + 4, rows.size());
  EXPECT_TRUE(rows[row + 1].ends_with("/B:SELF.BBS")) << rows[row + 1];
  EXPECT_EQ(rows[row + 2], "SELF.BBS created...");
  EXPECT_EQ(rows[row + 3], "exit 0");
  EXPECT_EQ(rows[row + 4], "after");
  EXPECT_EQ(cells[row + 2][0].foreground, kLightGrey);
}

TEST_F(Screen, TheNewCommandLineShowsProgressOnlyWhileALongJobRunsAndErasesIt) {
  // Entries fed through a FIFO, with pauses: the job runs for more than a second, its
  // data goes to a file, its progress to the terminal.
  ASSERT_EQ(::mkfifo((dir_ / "feed.bbs").c_str(), 0644), 0);
  // A writer from the start; only this test's, never the terminal's.
  const int feed = ::open((dir_ / "feed.bbs").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  std::vector<std::string> during;
  std::thread writer([&] {
    const std::string entries = Entries(4096);
    const auto send = [&] {
      for (std::size_t sent = 0; sent < entries.size();) {
        const ssize_t got = ::write(feed, entries.data() + sent, entries.size() - sent);
        if (got <= 0) return;
        sent += static_cast<std::size_t>(got);
      }
    };
    send();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    send();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    during = terminal_.Rows();
    send();
    ::close(feed);
  });
  const int script_exit =
      terminal_.Run(dir_.path(), "$VORN -t csv feed.bbs > out.csv\necho \"exit $?\"");
  writer.join();
  ASSERT_EQ(script_exit, 0);
  EXPECT_TRUE(ShowsProgress(during)) << ::testing::PrintToString(during);
  const auto rows = terminal_.Rows();
  EXPECT_EQ(rows[0], "exit 0") << ::testing::PrintToString(rows);  // nothing left behind
  const std::string csv = ReadFile(dir_ / "out.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3 * 4096 + 1);
}

// The writing end of the FIFO `path`, opened once the program under test has opened the
// reading end (so that what is written after it comes while the program runs); -1 when no
// reader came within ten seconds.
int OpenWhenRead(const fs::path& path) {
  for (int tries = 0; tries < 1000; ++tries) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, 0);
      return fd;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// Entries that trickle in through a pipe, one every tenth of a second, as from a slow line:
// their progress shows once the job has run for a second, long before a thousand of them
// have come, and so it does when a burst of them came first.
TEST_F(Screen, TheNewCommandLineShowsProgressOfEntriesThatTrickleIn) {
  constexpr int kTrickled = 30;
  // A program that stops reading must fail this test, not end it.
  std::signal(SIGPIPE, SIG_IGN);
  for (const int burst : {0, 3000}) {
    SCOPED_TRACE("a burst of " + std::to_string(burst));
    fs::remove(dir_ / "feed.bbs");
    ASSERT_EQ(::mkfifo((dir_ / "feed.bbs").c_str(), 0644), 0);
    std::vector<std::string> during;
    std::thread writer([&] {
      const int feed = OpenWhenRead(dir_ / "feed.bbs");
      if (feed < 0) return;
      const auto send = [&](const std::string& entries) {
        for (std::size_t sent = 0; sent < entries.size();) {
          const ssize_t got = ::write(feed, entries.data() + sent, entries.size() - sent);
          if (got <= 0) return false;
          sent += static_cast<std::size_t>(got);
        }
        return true;
      };
      bool sending = send(Entries(burst));
      for (int i = 0; sending && i < kTrickled; ++i) {
        sending = send(Entries(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (i == 25) during = terminal_.Rows();
      }
      ::close(feed);
    });
    const int script_exit =
        terminal_.Run(dir_.path(), "$VORN -t jsonl -o out.jsonl - < feed.bbs\necho \"exit $?\"");
    writer.join();
    ASSERT_EQ(script_exit, 0);
    EXPECT_TRUE(ShowsProgress(during)) << ::testing::PrintToString(during);
    EXPECT_EQ(terminal_.Rows()[0], "exit 0");  // erased at the end
    const std::string jsonl = ReadFile(dir_ / "out.jsonl");
    EXPECT_EQ(std::count(jsonl.begin(), jsonl.end(), '\n'), burst + kTrickled);
  }
}

TEST_F(Screen, TheNewCommandLineWritesNoBinaryListToATerminal) {
  WriteFile(dir_ / "list.csv", "phone\r\n555\r\n");
  ASSERT_EQ(terminal_.Run(dir_.path(), "$VORN -f csv list.csv\necho \"exit $?\""), 0);
  const auto rows = terminal_.Rows();
  EXPECT_EQ(rows[0] + rows[1],
            "vorn: a list is binary and is not written to a terminal; give -o FILE or a pipe. "
            "Try 'vorn --help'.");
  EXPECT_EQ(rows[2], "exit 2");
}

TEST_F(Screen, TheNewCommandLineWritesNoBinaryListToATerminalWhateverItsName) {
  WriteFile(dir_ / "list.csv", "phone\r\n555\r\n");
  fs::create_symlink("/dev/stdout", dir_ / "link.bbs");
  // Each name's refusal (or output) and status to a file of its own; the output, where the
  // name leads, on the terminal.
  const std::vector<std::string> names = {"/dev/tty", "$(tty)", "/dev/stdout", "/dev/fd/1",
                                          "link.bbs"};
  std::string script;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string n = std::to_string(i);
    script.append("$VORN -f csv -t list -o ")
        .append(names[i])
        .append(" list.csv 2>err")
        .append(n)
        .append("; echo $? >code")
        .append(n)
        .append("\n");
  }
  script += "$VORN -f csv -t csv -o /dev/tty list.csv 2>err; echo $? >code\n";
  ASSERT_EQ(terminal_.Run(dir_.path(), script), 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string n = std::to_string(i);
    const std::string shown = names[i] == "$(tty)" ? "/dev/pts/" : names[i];
    const std::string error = ReadFile(dir_ / ("err" + n));
    EXPECT_TRUE(
        error.starts_with("vorn: a list is binary and is not written to a terminal, "
                          "which '" +
                          shown))
        << names[i] << ": " << error;
    EXPECT_TRUE(error.ends_with("' is; give -o FILE or a pipe. Try 'vorn --help'.\n"))
        << names[i] << ": " << error;
    EXPECT_EQ(ReadFile(dir_ / ("code" + n)), "2\n") << names[i];
  }
  // Text goes there as to standard output.
  EXPECT_EQ(ReadFile(dir_ / "code"), "0\n") << ReadFile(dir_ / "err");
  const auto rows = terminal_.Rows();
  EXPECT_EQ(rows[0] + rows[1],
            "phone,system,sysop,description,speed,software,first_recorded,last_edited,added_by");
  EXPECT_TRUE(rows[2].starts_with("555,")) << rows[2];
  EXPECT_TRUE(std::none_of(rows.begin() + 3, rows.end(), [](const std::string& row) {
    return !row.empty();
  })) << ::testing::PrintToString(rows);
}

}  // namespace
}  // namespace vorn::testing
