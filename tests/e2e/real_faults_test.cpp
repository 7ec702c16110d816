// Real faults, end to end: a full disk, too few file handles, refused directories, strange
// names and files, a failing screen and an interrupted job.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/input_file.h"
#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/tmux_screen.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

std::string Entries(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += EntryBytes({});
  return list;
}

// Gives up on a run that does not end by itself.
RunOptions WithTimeout(RunOptions options = {}) {
  options.prefix.insert(options.prefix.begin(), {"timeout", "-s", "KILL", "30"});
  return options;
}

class RealFaults : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(RealFaults, AFullDiskLeavesWholeGroupsAndSaysSo) {
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "needs root and a tmpfs of its own (mount: " << std::strerror(errno) << ")";
  }
  WriteFile(small / "LIST.BBS", Entries(1500));  // 259,500 bytes in, 201,000 out: no room
  const ProgramRun run = RunVorn(small, {"/RT:LIST.BBS"}, WithTimeout());
  const std::string text = ReadFile(small / "LIST.TXT");
  ::umount(small.c_str());
  EXPECT_EQ(run.exit_code, 61);
  EXPECT_NE(run.output.find("Disk Full."), std::string::npos);
  EXPECT_EQ(run.output.find("created"), std::string::npos);
  EXPECT_EQ(text.size() % 134, 0u) << "the output ends inside a group";
  EXPECT_LT(text.size(), 1500u * 134);
}

// A run that fails for one reason writes what it had made before it ends; when the disk is
// full for that too, what reaches it is still whole entries. (The list has a field too long
// for --strict late, after the first buffer went out; the file-size limit falls inside what
// was pending then.)
TEST_F(RealFaults, WhatIsWrittenAtTheEndOfAFailedRunIsWholeEntries) {
  std::string csv =
      "phone,system,sysop,description,speed,software,first_recorded,"
      "last_edited,added_by\n";
  for (int i = 0; i < 2000; ++i) {
    csv += "555-" + std::to_string(1000 + i) +
           ",Sys,Op,Desc,2400,Soft,1996-10-20T13:45:30,1996-10-20T13:45:30,Me\n";
  }
  csv += "555-9999,Sys,Op,Desc,115200,Soft,1996-10-20T13:45:30,1996-10-20T13:45:30,Me\n";
  WriteFile(dir_ / "late.csv", csv);
  RunOptions options;
  options.separate_error = true;
  // The first buffer of the list (1515 entries) fits below the limit, the rest does not.
  options.prefix = {"prlimit", "--fsize=302095", "sh", "-c", R"(exec "$0" "$@" > out.bbs)"};
  const ProgramRun run =
      RunVorn(dir_.path(), {"--strict", "-f", "csv", "-t", "list", "late.csv"}, options);
  EXPECT_EQ(run.exit_code, 50) << run.error;
  const std::string written = ReadFile(dir_ / "out.bbs");
  EXPECT_GT(written.size(), 262095u);
  EXPECT_EQ(written.size() % 173, 0u) << "the list ends inside an entry at " << written.size();
}

// Standard input may be read on by whoever comes next (a second "-", the shell): a job
// that stops reading it at a Ctrl-Z leaves it after the one buffer it read, never further.
TEST_F(RealFaults, StandardInputIsLeftWhereTheJobStoppedReadingIt) {
  std::string raw = "555-0100\r\nSys\r\nOp\r\nDesc\r\n2400\r\nSoft\r\n\x1A";
  while (raw.size() < 1'000'000) raw += "555-0101\r\nMore\r\nOp\r\nDesc\r\n2400\r\nSoft\r\n";
  WriteFile(dir_ / "in.txt", raw);
  RunOptions options;
  options.prefix = {"sh", "-c", R"(exec < in.txt; "$0" "$@" > out.csv && cat > rest)"};
  const ProgramRun run = RunVorn(dir_.path(), {"-f", "raw", "-t", "csv", "-"}, options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(ReadFile(dir_ / "rest"), raw.substr(InputFile::kBufferSize));
}

TEST_F(RealFaults, TooFewFileHandlesForTheOutput) {
#ifdef VORN_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs file handles of its own to check memory";
#endif
  WriteFile(dir_ / "LIST.BBS", Entries(2));
  RunOptions options;
  options.prefix = {"sh", "-c", R"(ulimit -n 4; exec "$0" "$@")"};
  const ProgramRun run = RunVorn(dir_.path(), {"/RT:LIST.BBS"}, WithTimeout(options));
  EXPECT_EQ(run.exit_code, 67);
  EXPECT_NE(run.output.find("Too many files."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "LIST.TXT"));
}

TEST_F(RealFaults, AReadOnlyDirectoryRefusesTheOutput) {
  fs::create_directory(dir_ / "ro");
  WriteFile(dir_ / "ro" / "LIST.BBS", Entries(2));
  ::chmod((dir_ / "ro").c_str(), 0555);
  RunOptions options;
  RunAsOrdinaryUser(options, dir_.path());
  if (::geteuid() != 0) options = {};
  const ProgramRun run = RunVorn(dir_.path(), {"/RT:RO/LIST.BBS"}, WithTimeout(options));
  EXPECT_EQ(run.exit_code, 75);
  EXPECT_NE(run.output.find("Path/File access error."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "ro" / "LIST.TXT"));
}

TEST_F(RealFaults, StrangeNamesAreNamesLikeAnyOther) {
  // A name longer than the system allows is not a missing file.
  const ProgramRun long_name =
      RunVorn(dir_.path(), {"/RT:" + std::string(5000, 'N')}, WithTimeout());
  EXPECT_EQ(long_name.exit_code, 64);
  EXPECT_NE(long_name.output.find("Bad File Name."), std::string::npos);

  const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e') + "/";
  fs::create_directories(dir_ / deep);
  WriteFile(dir_ / (deep + "list.bbs"), Entries(1));
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:" + deep + "LIST.BBS"}, WithTimeout()).exit_code, 0);
  EXPECT_TRUE(fs::exists(dir_ / (deep + "LIST.TXT")));

  WriteFile(dir_ / "two\nlines.bbs", Entries(1));
  const ProgramRun newline = RunVorn(dir_.path(), {"/RT:two\nlines.bbs"}, WithTimeout());
  EXPECT_EQ(newline.exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "TWO\nLINES.TXT"), RawGroup({}));
}

TEST_F(RealFaults, LookUpFailuresAreNotMissingFiles) {
  fs::create_directory(dir_ / "locked");
  WriteFile(dir_ / "locked" / "list.bbs", Entries(1));
  // May be searched, not listed, by its owner too.
  ::chmod((dir_ / "locked").c_str(), 0311);
  WriteFile(dir_ / "LIST.BBS", Entries(1));
  RunOptions ordinary;
  RunAsOrdinaryUser(ordinary, dir_.path());
  struct Case {
    const char* what;
    std::string command;
    RunOptions options;
    int number;
    const char* message;
  };
  const Case cases[] = {
      {"a directory that cannot be listed", "/RT:LOCKED/LIST.BBS", ordinary, 75,
       "Path/File access error."},
      {"a name ending in / after a file", "/RT:LIST.BBS/", {}, 76, "Path not Found."},
      {"a file where a directory should be", "/RT:LIST.BBS/X.BBS", {}, 76, "Path not Found."},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunVorn(dir_.path(), {c.command}, WithTimeout(c.options));
    EXPECT_EQ(run.exit_code, c.number) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what;
    EXPECT_EQ(run.output.find("The proper command line"), std::string::npos) << c.what;
  }
  // The exact name is found without listing the directory.
  ::chmod((dir_ / "locked").c_str(), 0777);
  WriteFile(dir_ / "locked" / "OPEN.BBS", Entries(1));
  ::chmod((dir_ / "locked").c_str(), 0311);
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:LOCKED/OPEN.BBS"}, WithTimeout()).exit_code, 0);
  // Not so an output's name: in a directory that may be written but not listed, an open.txt
  // could be there unseen, and a new OPEN.TXT would stand beside it.
  fs::remove(dir_ / "locked" / "OPEN.TXT");
  ::chmod((dir_ / "locked").c_str(), 0333);
  const ProgramRun unlisted = RunVorn(dir_.path(), {"/RT:LOCKED/OPEN.BBS"}, WithTimeout(ordinary));
  EXPECT_EQ(unlisted.exit_code, 75) << unlisted.output;
  EXPECT_NE(unlisted.output.find("Path/File access error."), std::string::npos);
  ::chmod((dir_ / "locked").c_str(), 0755);
  EXPECT_FALSE(fs::exists(dir_ / "locked" / "OPEN.TXT"));
}

TEST_F(RealFaults, FifosAreReadFromTheirWriterAndDevicesHoldNoEntries) {
  ASSERT_EQ(::mkfifo((dir_ / "PIPE.BBS").c_str(), 0644), 0);
  WriteFile(dir_ / "LIST.BBS", Entries(3));
  ASSERT_EQ(RunVorn(dir_.path(), {"/RT:LIST.BBS"}).exit_code, 0);
  // What a FIFO carries is exported whole, as from a file, whether its writer opens it before
  // the program or after. The writer's own streams are not the test's, so that a writer left
  // waiting could never keep the test waiting too.
  const auto fed_by = [](const std::string& writer) {
    RunOptions options;
    options.prefix = {"sh", "-c",
                      "(" + writer + R"() </dev/null >/dev/null 2>&1 & exec "$0" "$@")"};
    return WithTimeout(options);
  };
  for (const char* writer : {"cat LIST.BBS >PIPE.BBS", "sleep 0.3; cat LIST.BBS >PIPE.BBS"}) {
    fs::remove(dir_ / "PIPE.TXT");
    EXPECT_EQ(RunVorn(dir_.path(), {"/RT:PIPE.BBS"}, fed_by(writer)).exit_code, 0) << writer;
    EXPECT_EQ(ReadFile(dir_ / "PIPE.TXT"), ReadFile(dir_ / "LIST.TXT")) << writer;
  }
  // A FIFO whose writer writes nothing, and a device, which has no length, hold no entries.
  fs::create_symlink("/dev/zero", dir_ / "ZERO.BBS");
  for (const char* command : {"/RT:PIPE.BBS", "/T:PIPE.BBS"}) {
    EXPECT_EQ(RunVorn(dir_.path(), {command}, fed_by("true >PIPE.BBS")).exit_code, 0) << command;
  }
  for (const char* command : {"/RT:ZERO.BBS", "/T:ZERO.BBS"}) {
    EXPECT_EQ(RunVorn(dir_.path(), {command}, WithTimeout()).exit_code, 0) << command;
  }
  EXPECT_EQ(ReadFile(dir_ / "PIPE.TXT"), "");
  EXPECT_EQ(ReadFile(dir_ / "ZERO.TXT"), "");
  // ... and a raw text that ends before its first line.
  ASSERT_EQ(::mkfifo((dir_ / "IDLE.TXT").c_str(), 0644), 0);
  EXPECT_EQ(RunVorn(dir_.path(), {"/B:IDLE.TXT"}, fed_by("true >IDLE.TXT")).exit_code, 62);
  // Only a regular file is ever replaced: an import onto a FIFO or a device of its own name
  // is refused, and the FIFO stays one.
  fs::create_symlink("/dev/null", dir_ / "NULL.BBS");
  for (const char* command : {"/B:PIPE.BBS", "/B:NULL.BBS"}) {
    const ProgramRun run = RunVorn(dir_.path(), {command}, WithTimeout());
    EXPECT_EQ(run.exit_code, 55) << command;
    EXPECT_NE(run.output.find("File Already Open."), std::string::npos) << command;
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "PIPE.BBS"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "NULL.BBS"));
  for (const auto& entry : fs::directory_iterator("/dev")) {
    EXPECT_EQ(entry.path().filename().string().find(".vorn-"), std::string::npos) << entry.path();
  }
}

TEST_F(RealFaults, AFailingScreenFailsTheJob) {
  WriteFile(dir_ / "LIST.BBS", Entries(1));
  RunOptions options;
  options.prefix = {"sh", "-c", R"(exec "$0" "$@" >/dev/full)"};
  EXPECT_EQ(RunVorn(dir_.path(), {"/RT:LIST.BBS"}, WithTimeout(options)).exit_code, 61);
}

TEST_F(RealFaults, AClosedScreenIsAFailureAndNeverWrittenIntoTheFiles) {
  WriteFile(dir_ / "LIST.BBS", Entries(2));
  RunOptions options;
  options.prefix = {"sh", "-c", R"(exec "$0" "$@" <&- >&- 2>&-)"};
  const ProgramRun run = RunVorn(dir_.path(), {"/RT:LIST.BBS"}, WithTimeout(options));
  // The banner comes before any file is opened: the screen refuses it (EBADF) and the job
  // never starts, so no file can take the screen's number.
  EXPECT_EQ(run.exit_code, 57);
  EXPECT_EQ(ReadFile(dir_ / "LIST.BBS"), Entries(2));
  EXPECT_FALSE(fs::exists(dir_ / "LIST.TXT"));
}

TEST_F(RealFaults, CtrlCEndsAJobCleanlyOnATerminal) {
  // An import onto its own name of 4 GiB of zero bytes (a sparse file): NUL is dropped, so
  // the job reads for seconds, with its new list in a file of no name beside it.
  const fs::path list = dir_ / "SELF.BBS";
  WriteFile(list, "");
  fs::resize_file(list, 4ull << 30);
  struct stat before {};
  ::stat(list.c_str(), &before);

  TmuxScreen terminal;
  std::thread interrupt([&] {
    for (int waited = 0; waited < 1000; ++waited) {
      if (UnnamedFileOpenIn(dir_.path())) {
        terminal.SendKeys("C-c");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const int script_exit =
      terminal.Run(dir_.path(),
                   // The shell outlives the Ctrl-C, as an interactive one would.
                   "trap : INT\n$VORN /B:SELF.BBS\necho \"exit $?\"\nprintf after");
  interrupt.join();
  ASSERT_EQ(script_exit, 0);

  const auto rows = terminal.Rows();
  EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                         [](const std::string& row) { return row.ends_with("^Cexit 130"); }),
            rows.end())
      << ::testing::PrintToString(rows);
  const auto cells = terminal.Cells();
  const auto after = std::find(rows.begin(), rows.end(), "after") - rows.begin();
  ASSERT_LT(after, 25);
  EXPECT_EQ(cells[static_cast<std::size_t>(after)][0].foreground,
            -1);  // the terminal's own colours
  EXPECT_EQ(cells[static_cast<std::size_t>(after)][0].background, -1);

  struct stat now {};
  ::stat(list.c_str(), &now);
  EXPECT_EQ(now.st_ino, before.st_ino);
  EXPECT_EQ(now.st_size, before.st_size);
  EXPECT_EQ(now.st_mtime, before.st_mtime);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace vorn::testing
