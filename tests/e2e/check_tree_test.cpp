// --check of a folder: a dump judged as the tree it is, each file beneath once, in the byte
// order of the paths; what is not a file told as what it is; a folder that cannot be read, or
// that lies deeper than the host's paths and descriptors go, a verdict and not a stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

std::string Sample() { return ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"); }

class CheckTree : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments, RunOptions options = {}) {
    options.separate_error = true;
    options.extra_environment.emplace_back("TZ=UTC");
    return RunVorn(dir_.path(), arguments, options);
  }
  // A socket bound at `path`, left behind when its descriptor is closed.
  static bool MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return bound;
  }

  TempDir dir_;
};

// The dump: lists, a text, an archive, a file hard-linked under two names, a folder of its
// own, a link, a FIFO and a socket, and names that sort apart only by their last bytes.
TEST_F(CheckTree, JudgesEveryFileBeneathAFolderOnceInTheOrderOfTheirPaths) {
  const fs::path dump = dir_ / "dump";
  fs::create_directories(dump / "b");
  fs::create_directories(dump / "empty");
  WriteFile(dump / "a.bbs", Sample());
  WriteFile(dump / "b.bbs", Sample());
  WriteFile(dump / "b" / "x.csv", "phone,system\r\n555," + std::string(31, 'x') + "\r\n");
  WriteFile(dump / "b-c.zip", "PK\x03\x04 an archive");
  fs::create_hard_link(dump / "a.bbs", dump / "b" / "again.bbs");
  fs::create_symlink("../a.bbs", dump / "link.bbs");
  ASSERT_EQ(::mkfifo((dump / "pipe").c_str(), 0644), 0);
  ASSERT_TRUE(MakeSocket(dump / "sock"));
  WriteFile(dump / "ctl\x01\nname.bbs", Sample());

  // The tree given twice, once in part, and a file of it by name again: each judged once.
  const ProgramRun run = Vorn({"--check", "dump/", "dump/b", "dump", "dump/a.bbs"});
  EXPECT_EQ(run.output,
            "dump/a.bbs: list (by its extension), 30 entries, sound\n"
            "dump/b-c.zip: not read, Bad File Mode. (no format vorn reads: it looks like a ZIP "
            "archive)\n"
            "dump/b.bbs: list (by its extension), 30 entries, sound\n"
            "dump/b/again.bbs: the same file as dump/a.bbs, judged once\n"
            "dump/b/x.csv: csv (by its extension), 1 entry, texts cut to fit their fields: 1\n"
            "  entry 1, system: a text of 31 characters for a field of 30\n"
            "dump/ctl\\x01\\nname.bbs: list (by its extension), 30 entries, sound\n"
            "dump/link.bbs: a symbolic link to ../a.bbs, not followed\n"
            "dump/pipe: a FIFO, not opened\n"
            "dump/sock: a socket, not opened\n"
            "dump/b: met before, walked once\n"
            "dump: the same folder as dump/, walked once\n"
            "dump/a.bbs: met before, judged once\n");
  EXPECT_EQ(run.error, "");
  // The worst finding, the refused archive, first met of the failures.
  EXPECT_EQ(run.exit_code, 54);
  // A folder given that holds nothing to judge says so; the status is that of nothing found.
  const ProgramRun empty = Vorn({"--check", "dump/empty"});
  EXPECT_EQ(empty.output, "dump/empty: a folder with no file beneath it\n");
  EXPECT_EQ(empty.exit_code, 0);

  // The same as JSON Lines: every verdict with every member, and what each is in words that
  // need no pattern to tally.
  const ProgramRun json = Vorn({"--check", "-t", "jsonl", "dump"});
  EXPECT_EQ(json.exit_code, 54);
  WriteFile(dir_ / "verdicts.jsonl", json.output);
  const std::string script =
      "import json, sys\n"
      "v = [json.loads(l) for l in open(sys.argv[1])]\n"
      "keys = {tuple(sorted(x)) for x in v}\n"
      "assert len(keys) == 1, keys\n"
      "got = [(x['input'], x['looks_like'] or x['format'], x['sound'], x['output'],\n"
      "        x['same_as'], x['link_to']) for x in v]\n"
      "want = [('dump/a.bbs', 'list', True, False, None, None),\n"
      "        ('dump/b-c.zip', 'zip', False, False, None, None),\n"
      "        ('dump/b.bbs', 'list', True, False, None, None),\n"
      "        ('dump/b/again.bbs', None, None, False, 'dump/a.bbs', None),\n"
      "        ('dump/b/x.csv', 'csv', False, False, None, None),\n"
      "        ('dump/ctl\\x01\\nname.bbs', 'list', True, False, None, None),\n"
      "        ('dump/link.bbs', 'symlink', None, False, None, '../a.bbs'),\n"
      "        ('dump/pipe', 'fifo', None, False, None, None),\n"
      "        ('dump/sock', 'socket', None, False, None, None)]\n"
      "assert got == want, got\n"
      "assert v[1]['failure']['code'] == 'malformed', v[1]\n"
      "assert [f['code'] for f in v[4]['findings']] == ['text-cut'], v[4]\n";
  WriteFile(dir_ / "tally.py", script);
  const std::string command =
      "/usr/bin/python3 " + (dir_ / "tally.py").string() + " " + (dir_ / "verdicts.jsonl").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << json.output;
  // A folder walked before is a folder all the same, with the name it was walked by.
  const ProgramRun again = Vorn({"--check", "-t", "jsonl", "dump", "dump/b"});
  EXPECT_TRUE(again.output.ends_with(
      R"({"input":"dump/b","format":null,"decided_by":null,"looks_like":"folder",)"
      R"("encoding":null,"encoding_decided_by":null,"entries":0,"sound":null,"status":0,)"
      R"("findings":[],"failure":null,"output":false,"same_as":"dump/b","link_to":null})"
      "\n"))
      << again.output;
}

// A device beneath a folder is not opened: opening one may wait for a carrier or rewind a
// tape. Only root makes one.
TEST_F(CheckTree, ADeviceBeneathAFolderIsNotOpened) {
  fs::create_directory(dir_ / "dev");
  if (::mknod((dir_ / "dev" / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "needs root to make a device";
  }
  const ProgramRun run = Vorn({"--check", "-t", "jsonl", "dev"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find(R"({"input":"dev/null","format":null,"decided_by":null,)"
                            R"("looks_like":"device",)"),
            std::string::npos)
      << run.output;
}

// A folder that cannot be read is a verdict of its own, with the system's reason; the walk
// goes on beside it and the status is its failure's.
TEST_F(CheckTree, AFolderThatCannotBeReadIsAVerdictAndTheWalkGoesOn) {
  const fs::path dump = dir_ / "dump";
  fs::create_directories(dump / "locked");
  WriteFile(dump / "a.bbs", Sample());
  WriteFile(dump / "locked" / "hidden.bbs", Sample());
  WriteFile(dump / "z.bbs", Sample());
  fs::permissions(dir_.path(), fs::perms::all);
  fs::permissions(dump / "locked", fs::perms::none);
  RunOptions options;
  RunAsOrdinaryUser(options, dir_.path());
  const ProgramRun run = Vorn({"--check", "dump"}, options);
  fs::permissions(dump / "locked", fs::perms::owner_all);
  EXPECT_EQ(run.output,
            "dump/a.bbs: list (by its extension), 30 entries, sound\n"
            "dump/locked: not read, Path/File access error. (a folder, its files not judged) "
            "(Permission denied)\n"
            "dump/z.bbs: list (by its extension), 30 entries, sound\n");
  EXPECT_EQ(run.exit_code, 75);
}

// Deeper than a path may be long, and deeper than the process has descriptors: the files are
// judged as far as the host goes, and the folder where it stops is told as such.
TEST_F(CheckTree, ATreeDeeperThanPathsAndDescriptorsGoIsWalkedAsFarAsTheHostGoes) {
  const std::string piece(100, 'f');
  int folder = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  std::string path = "deep";
  constexpr int kDepth = 60;  // 6,000 bytes of path: more than PATH_MAX
  for (int level = 0; level <= kDepth; ++level) {
    const std::string name = level == 0 ? "deep" : piece;
    if (level > 0) path += "/" + name;
    ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
    const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(folder);
    folder = inner;
    ASSERT_GE(folder, 0);
    if (level % 20 == 0) {
      const int file = ::openat(folder, "a.bbs", O_WRONLY | O_CREAT, 0644);
      const std::string list = Sample();
      ASSERT_EQ(::write(file, list.data(), list.size()), static_cast<ssize_t>(list.size()));
      ::close(file);
    }
  }
  ::close(folder);
  static_assert(kDepth * 101 > PATH_MAX);

  std::string expected;
  for (int level = 60; level >= 0; level -= 20) {
    std::string at = "deep";
    for (int i = 0; i < level; ++i) at += "/" + piece;
    at += "/a.bbs: list (by its extension), 30 entries, sound\n";
    expected.insert(0, at);
  }
  const ProgramRun run = Vorn({"--check", "deep"});
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exit_code, 0);

#ifdef VORN_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs file handles of its own to check memory";
#endif
  // With 40 descriptors, the walk stops short of the deepest folders and says where.
  RunOptions few;
  few.prefix = {"sh", "-c", R"(ulimit -n 40 && exec "$0" "$@")"};
  const ProgramRun stopped = Vorn({"--check", "deep"}, few);
  EXPECT_EQ(stopped.exit_code, 67) << stopped.error;
  // The lists of levels 0 and 20 judged, then the one folder where the descriptors ran out,
  // and nothing beneath it.
  const std::size_t two_lists = expected.find('\n', expected.find('\n') + 1) + 1;
  EXPECT_EQ(stopped.output.substr(0, two_lists), expected.substr(0, two_lists));
  const std::string rest = stopped.output.substr(two_lists);
  EXPECT_TRUE(rest.starts_with("deep/" + piece + "/")) << rest;
  EXPECT_TRUE(rest.ends_with(piece + ": not read, Too many files. (a folder, its files not "
                                     "judged) (Too many open files)\n"))
      << rest;
  EXPECT_EQ(rest.find('\n'), rest.size() - 1) << rest;
}

// The manual's worked example of --check, a transcript (its commands after "$ ", each
// followed by what it shows), run as written on the dump it describes.
TEST_F(CheckTree, TheManualsWorkedExampleIsWhatTheProgramShows) {
  if (std::system("command -v jq >/dev/null") != 0) GTEST_SKIP() << "needs jq";
  const fs::path dump = dir_ / "dump";
  fs::create_directories(dump / "old");
  WriteFile(dump / "edited.csv", "phone,system\r\n555-0100," + std::string(31, 'x') + "\r\n");
  WriteFile(dump / "harbor.bbs", Sample());
  fs::create_symlink("harbor.bbs", dump / "latest.bbs");
  std::string damaged = Sample();
  damaged[0] = 91;
  WriteFile(dump / "old" / "damaged.bbs", damaged);
  WriteFile(dump / "old" / "lists.zip", "PK\x03\x04 an archive");

  std::ifstream manual(VORN_E2E_DIR "/../../doc/vorn.1");
  std::stringstream page;
  page << manual.rdbuf();
  const std::string text = page.str();
  const std::size_t marker = text.find(".\\\" the worked example of --check");
  ASSERT_NE(marker, std::string::npos);
  const std::size_t begin = text.find(".EX\n", marker) + 4;
  std::string example = text.substr(begin, text.find(".EE\n", begin) - begin);
  // As the page shows it: roff's escapes undone.
  for (const auto& [escape, shown] :
       {std::pair<std::string, std::string>{"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}}) {
    for (std::size_t at = 0; (at = example.find(escape, at)) != std::string::npos;) {
      example.replace(at, escape.size(), shown);
      at += shown.size();
    }
  }
  // One shell for the whole transcript, each command's output after a mark of its own, the
  // status of each left for the next.
  std::string script = "export PATH=\"" + fs::path(VornBinary()).parent_path().string() +
                       ":$PATH\" TZ=UTC\ncd " + dir_.path().string() + "\n";
  std::string expected;
  std::istringstream lines(example);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("$ ")) {
      script += "s=$?; echo @@; (exit $s)\n" + line.substr(2) + " 2>&1\n";
      expected += "@@\n";
    } else {
      expected += line + "\n";
    }
  }
  WriteFile(dir_ / "example.sh", script);
  const std::string run =
      "sh " + (dir_ / "example.sh").string() + " > " + (dir_ / "shown.txt").string();
  ASSERT_EQ(std::system(run.c_str()), 0);
  EXPECT_EQ(ReadFile(dir_ / "shown.txt"), expected);
}

}  // namespace
}  // namespace vorn::testing
