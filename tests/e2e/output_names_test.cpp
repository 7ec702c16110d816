// Where -o writes, end to end: a name that reaches a descriptor the shell opened is written
// through that descriptor, never renamed over what is behind it; one that would be read back,
// or cannot be written, is refused with nothing touched; a full disk behind a descriptor cuts
// back only what the run wrote; and names up to the longest a file system takes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

std::string List(int entries) {
  std::string list;
  for (int i = 0; i < entries; ++i) {
    EntryFields fields;
    fields.phone = "1-555-" + std::to_string(1000 + i % 9000);
    list += EntryBytes(fields);
  }
  return list;
}

ino_t InodeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class OutputNames : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "list.bbs", List(3));
    const ProgramRun run = RunVorn(dir_.path(), {"-q", "-t", "csv", "list.bbs"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    csv_ = run.output;
  }
  // vorn run by the shell script `script` (the program as "$0"), standard error apart.
  ProgramRun Through(const std::string& script, const std::vector<std::string>& arguments,
                     std::vector<std::string> before = {}) {
    RunOptions options;
    options.separate_error = true;
    options.prefix = std::move(before);
    options.prefix.insert(options.prefix.end(), {"sh", "-c", script});
    return RunVorn(dir_.path(), arguments, options);
  }
  std::size_t FilesHere() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_.path()), {}));
  }

  TempDir dir_;
  std::string csv_;
};

TEST_F(OutputNames, ANameThatReachesADescriptorIsWrittenThroughIt) {
  fs::create_symlink("/dev/fd/3", dir_ / "link.csv");
  struct Case {
    const char* output;
    const char* script;
    const char* file;
    const char* before;  // the file's lines before the run
    const char* head;    // what comes before the CSV after it
  };
  const Case cases[] = {
      {"/dev/stderr", R"(exec "$0" "$@" 2>>log.txt)", "log.txt", "line 1\nline 2\n",
       "line 1\nline 2\n"},
      {"/dev/stdout", R"(exec "$0" "$@" >>a.csv)", "a.csv", "kept\n", "kept\n"},
      {"/dev/fd/3", R"(exec 3>>keep.txt; exec "$0" "$@")", "keep.txt", "kept\n", "kept\n"},
      {"/proc/self/fd/3", R"(exec 3>>keep.txt; exec "$0" "$@")", "keep.txt", "kept\n", "kept\n"},
      {"link.csv", R"(exec 3>>keep.txt; exec "$0" "$@")", "keep.txt", "kept\n", "kept\n"},
      // Opened without O_APPEND: the writing goes on where the shell's own left off.
      {"/dev/fd/3", R"(exec 3>keep.txt; echo shell >&3; exec "$0" "$@")", "keep.txt",
       "emptied by the shell\n", "shell\n"},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / c.file, c.before);
    const ino_t inode = InodeOf(dir_ / c.file);
    const std::size_t files = FilesHere();
    const ProgramRun run = Through(c.script, {"-q", "-t", "csv", "-o", c.output, "list.bbs"});
    EXPECT_EQ(run.exit_code, 0) << c.output << " " << c.script << "\n" << run.error;
    EXPECT_EQ(ReadFile(dir_ / c.file), c.head + csv_) << c.output << " " << c.script;
    EXPECT_EQ(InodeOf(dir_ / c.file), inode) << c.output << ": the file was replaced";
    EXPECT_EQ(FilesHere(), files) << c.output << ": a file was left beside it";
    fs::remove(dir_ / c.file);
  }
}

TEST_F(OutputNames, ADescriptorThatWouldBeReadBackOrCannotBeWrittenIsRefused) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  const std::string list = ReadFile(dir_ / "list.bbs");
  struct Case {
    std::vector<std::string> arguments;
    const char* script;
    int exit_code;
    const char* error;
  };
  const Case cases[] = {
      {{"-t", "list", "-o", "/dev/fd/3", "list.bbs"},
       R"(exec 3>>list.bbs; exec "$0" "$@")",
       55,
       "vorn: list.bbs: File Already Open. (it is also where the output goes)\n"},
      // It would read what it writes, and wait on itself. (Read as it says, so that no
      // recognition waits for a writer first.)
      {{"-f", "csv", "-t", "csv", "-o", "fifo", "fifo"},
       R"(exec "$0" "$@")",
       55,
       "vorn: fifo: File Already Open. (it is also where the output goes)\n"},
      {{"-t", "csv", "-o", "/dev/fd/7", "list.bbs"},
       R"(exec "$0" "$@")",
       57,
       "vorn: /dev/fd/7: Device I/O Error. (Bad file descriptor)\n"},
      {{"-t", "csv", "-o", "/dev/fd/3", "list.bbs"},
       R"(exec 3<list.bbs; exec "$0" "$@")",
       57,
       "vorn: /dev/fd/3: Device I/O Error. (Bad file descriptor)\n"},
      // Closed, it has a stand-in, which is not to be written in its place.
      {{"-t", "csv", "-o", "/dev/stdout", "list.bbs"},
       R"(exec "$0" "$@" >&-)",
       57,
       "vorn: /dev/stdout: Device I/O Error. (Bad file descriptor)\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Through(c.script, c.arguments, {"timeout", "-s", "KILL", "20"});
    const std::string what = ::testing::PrintToString(c.arguments) + " " + c.script;
    EXPECT_EQ(run.exit_code, c.exit_code) << what;
    EXPECT_EQ(run.error, c.error) << what;
    EXPECT_EQ(run.output, "") << what;
    EXPECT_EQ(ReadFile(dir_ / "list.bbs"), list) << what;
    EXPECT_EQ(FilesHere(), 2u) << what << ": a file was made";
  }
  // A device read and written is no loop: its reader is not the program.
  const ProgramRun null = Through(R"(exec "$0" "$@")", {"-q", "-o", "/dev/null", "/dev/null"});
  EXPECT_EQ(null.exit_code, 0) << null.error;
}

// A disk that fills up takes part of a write; the output is cut back to its last whole
// entry. Behind a descriptor the shell opened, that is within what this run wrote: what the
// file held before stays.
TEST_F(OutputNames, AFullDiskBehindADescriptorCutsBackOnlyWhatTheRunWrote) {
  const std::string list = List(5000);
  WriteFile(dir_ / "many.bbs", list);
  const std::string old(1000, '#');
  struct Case {
    std::vector<std::string> arguments;
    const char* script;
  };
  const Case cases[] = {
      {{"-t", "list", "many.bbs"}, R"(exec "$0" "$@" >>out.bbs)"},
      {{"-t", "list", "-o", "/dev/fd/3", "many.bbs"}, R"(exec 3>>out.bbs; exec "$0" "$@")"},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "out.bbs", old);
    // The first buffer (1515 entries) fits below the limit, the second only in part.
    const ProgramRun run = Through(c.script, c.arguments, {"prlimit", "--fsize=401000"});
    EXPECT_EQ(run.exit_code, 61) << c.script << "\n" << run.error;
    const std::string written = ReadFile(dir_ / "out.bbs");
    ASSERT_GT(written.size(), old.size() + std::size_t{1515} * 173) << c.script;
    EXPECT_EQ(written.substr(0, old.size()), old) << c.script;
    EXPECT_EQ((written.size() - old.size()) % 173, 0u) << c.script << ": " << written.size();
    EXPECT_TRUE(written.substr(old.size()) == list.substr(0, written.size() - old.size()))
        << c.script;
  }
}

TEST_F(OutputNames, TakesNamesUpToTheLongestAFileSystemTakes) {
  for (const std::size_t length : {243, 250, 255}) {
    const std::string name = std::string(length - 4, 'n') + ".csv";
    for (const bool old : {false, true}) {
      if (old) WriteFile(dir_ / name, "an old output");
      const ProgramRun run = RunVorn(dir_.path(), {"-q", "-o", name, "list.bbs"});
      EXPECT_EQ(run.exit_code, 0) << length << (old ? " over an old one\n" : "\n") << run.output;
      EXPECT_EQ(ReadFile(dir_ / name), csv_) << length;
      EXPECT_EQ(FilesHere(), 2u) << length << ": a file was left beside it";
    }
    fs::remove(dir_ / name);
  }
  // A path near the longest: the temporary file's name beside it is then a short one.
  const std::string piece(200, 'd');
  fs::path deep = dir_.path();
  while (deep.string().size() + 1 + piece.size() < 4095 - 40) deep /= piece;
  fs::create_directories(deep);
  const fs::path near = deep / std::string(4095 - 1 - deep.string().size(), 'n');
  ASSERT_EQ(near.string().size(), 4095u);
  WriteFile(near, "an old output");
  const ProgramRun deep_run = RunVorn(dir_.path(), {"-q", "-t", "csv", "-o", near, "list.bbs"});
  EXPECT_EQ(deep_run.exit_code, 0) << deep_run.output;
  EXPECT_EQ(ReadFile(near), csv_);
  EXPECT_EQ(std::distance(fs::directory_iterator(deep), {}), 1);
  // One byte more than a name may hold is refused as such.
  const ProgramRun longer =
      RunVorn(dir_.path(), {"-q", "-o", std::string(252, 'n') + ".csv", "list.bbs"});
  EXPECT_EQ(longer.exit_code, 64);
}

// A copy over the old file that fails midway (its other names keep it from being renamed
// over) leaves the complete output in the temporary file beside it, which the message names,
// whatever the length of the name.
TEST_F(OutputNames, ACopyOverThatFailsNamesTheFileThatHoldsTheCompleteOutput) {
  WriteFile(dir_ / "many.bbs", List(2000));
  const ProgramRun whole = RunVorn(dir_.path(), {"-q", "-t", "jsonl", "many.bbs"});
  ASSERT_EQ(whole.exit_code, 0);
  struct Case {
    std::string name;
    const char* inject;
    int exit_code;
  };
  const Case cases[] = {
      {"out.jsonl", "pwrite64:error=EIO:when=2", 57},
      {"out.jsonl", "pwrite64:error=ENOSPC:when=3", 61},
      {std::string(249, 'n') + ".jsonl", "pwrite64:error=EIO:when=2", 57},
  };
  for (const Case& c : cases) {
    const TempDir here;
    WriteFile(here / c.name, "an old output");
    fs::create_hard_link(here / c.name, here / "other.jsonl");
    RunOptions options;
    options.separate_error = true;
    options.prefix = {
        "strace", "-f", "-qq", "-o", "/dev/null", "-e", std::string("inject=") + c.inject};
    // The leak checker cannot work under ptrace.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      options.extra_environment = {std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0"};
    }
    const ProgramRun run =
        RunVorn(here.path(), {"-q", "-o", c.name, (dir_ / "many.bbs").string()}, options);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.inject << "\n" << run.error;
    const std::string marker = "the complete new version is kept in ";
    const std::size_t at = run.error.find(marker);
    ASSERT_NE(at, std::string::npos) << run.error;
    const std::size_t start = at + marker.size();
    const fs::path kept = run.error.substr(start, run.error.find(')', start) - start);
    EXPECT_EQ(kept.parent_path(), here.path());
    EXPECT_LE(kept.filename().string().size(), 255u);
    EXPECT_TRUE(kept.filename().string().starts_with("." + c.name.substr(0, 200))) << kept;
    EXPECT_TRUE(ReadFile(kept) == whole.output) << kept;
  }
}

}  // namespace
}  // namespace vorn::testing
