// An import onto its own name, end to end: the list keeps its owner, group, mode, links
// and attributes, and whatever ends the run, the user has the old list or the complete
// new one, with nothing left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

std::string RawText(int groups) {
  std::string text;
  for (int i = 0; i < groups; ++i) {
    EntryFields fields;
    fields.phone = "1-555-" + std::to_string(1000 + i % 9000);
    text += RawGroup(fields);
  }
  return text;
}

struct Status {
  uid_t owner;
  gid_t group;
  mode_t mode;
  ino_t inode;
  nlink_t links;
};

Status StatusOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {status.st_uid, status.st_gid, status.st_mode & 07777, status.st_ino, status.st_nlink};
}

std::string Attribute(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t got = ::getxattr(path.c_str(), name, value, sizeof value);
  return got < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(got));
}

// An access ACL as the kernel stores it: owner rw-, user 1234 r--, group r--, mask r--,
// others ---.
std::string AccessAcl() {
  std::string acl("\x02\x00\x00\x00", 4);
  const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    for (int i = 0; i < 2; ++i) acl.push_back(static_cast<char>(tag >> (8 * i)));
    for (int i = 0; i < 2; ++i) acl.push_back(static_cast<char>(permissions >> (8 * i)));
    for (int i = 0; i < 4; ++i) acl.push_back(static_cast<char>(id >> (8 * i)));
  };
  entry(0x01, 6, 0xffffffff);  // the owner
  entry(0x02, 4, 1234);        // user 1234
  entry(0x04, 4, 0xffffffff);  // the group
  entry(0x10, 4, 0xffffffff);  // the mask
  entry(0x20, 0, 0xffffffff);  // others
  return acl;
}

class Replacement : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(lists_);
    ::chmod(lists_.c_str(), 0777);
    WriteFile(list_, RawText(3));
  }
  std::size_t FilesInLists() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(lists_), {}));
  }
  bool ImportedWhole() const {
    const std::string list = ReadFile(list_);
    return list.size() == std::size_t{3} * 173 && list.substr(1, 10) == "1-555-1000";
  }

  TempDir dir_;
  const fs::path lists_ = dir_ / "lists";
  const fs::path list_ = lists_ / "SELF.BBS";
};

TEST_F(Replacement, KeepsOwnerGroupAndModeWhoeverImports) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the list to other users";
  struct Case {
    const char* who;
    int uid, gid;
    std::vector<int> groups;
    bool same_inode;  // copied over in place, because the owner cannot be given away
  };
  const Case cases[] = {
      {"another member of the list's group", 1001, 1001, {2000}, true},
      {"the list's owner", 1000, 1000, {2000}, false},
      {"root", 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    WriteFile(list_, RawText(3));
    ASSERT_EQ(::chown(list_.c_str(), 1000, 2000), 0);
    ASSERT_EQ(::chmod(list_.c_str(), 0660), 0);
    const Status before = StatusOf(list_);
    RunOptions options;
    if (c.uid != 0) RunAsUser(options, dir_.path(), c.uid, c.gid, c.groups);
    const ProgramRun run = RunVorn(lists_, {"/B:SELF.BBS"}, options);
    EXPECT_EQ(run.exit_code, 0) << c.who << "\n" << run.output;
    EXPECT_TRUE(ImportedWhole()) << c.who;
    const Status after = StatusOf(list_);
    EXPECT_EQ(after.owner, 1000u) << c.who;
    EXPECT_EQ(after.group, 2000u) << c.who;
    EXPECT_EQ(after.mode, 0660u) << c.who;
    if (c.same_inode) {
      EXPECT_EQ(after.inode, before.inode) << c.who;
    }
    EXPECT_EQ(FilesInLists(), 1u) << c.who << ": a temporary file was left behind";
  }
}

TEST_F(Replacement, KeepsTheListsOtherNames) {
  fs::create_hard_link(list_, dir_ / "ELSEWHERE.BBS");
  ASSERT_EQ(RunVorn(lists_, {"/B:SELF.BBS"}).exit_code, 0);
  EXPECT_TRUE(ImportedWhole());
  EXPECT_EQ(StatusOf(list_).links, 2u);
  EXPECT_EQ(StatusOf(list_).inode, StatusOf(dir_ / "ELSEWHERE.BBS").inode);
  EXPECT_EQ(ReadFile(dir_ / "ELSEWHERE.BBS"), ReadFile(list_));
  EXPECT_EQ(FilesInLists(), 1u);
}

TEST_F(Replacement, KeepsExtendedAttributesAndAcls) {
  if (::setxattr(list_.c_str(), "user.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the file system of " << lists_ << " has no user attributes";
  }
  const std::string acl = AccessAcl();
  const bool acls =
      ::setxattr(list_.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const mode_t mode = StatusOf(list_).mode;
  ASSERT_EQ(RunVorn(lists_, {"/B:SELF.BBS"}).exit_code, 0);
  EXPECT_TRUE(ImportedWhole());
  EXPECT_EQ(Attribute(list_, "user.note"), "kept");
  if (acls) {
    EXPECT_EQ(Attribute(list_, "system.posix_acl_access"), acl);
  }
  EXPECT_EQ(StatusOf(list_).mode, mode);
  EXPECT_EQ(FilesInLists(), 1u);
}

// Holds a run in `directory` at its `nth` call of the kind `call` (as the fault library names
// them), until `Release` or the end of the object. By default the import onto its own name at
// its second read of the input, with its new list half made under a temporary name.
class HeldRun {
 public:
  HeldRun(const fs::path& directory, const fs::path& work,
          const std::vector<std::string>& arguments = {"/B:SELF.BBS"},
          const std::string& call = "read", int nth = 2)
      : hold_(work / "hold"), log_(work / "log") {
    WriteFile(hold_, "");
    options_.extra_environment = {
        std::string("LD_PRELOAD=") + VORN_FAULT_SHIM, "VORN_FAULT_CALL=" + call,
        "VORN_FAULT_NTH=" + std::to_string(nth), "VORN_FAULT_HOLD=" + hold_.string(),
        "VORN_FAULT_LOG=" + log_.string()};
    process_.emplace(directory, arguments, options_);
    for (int waited = 0; waited < 3000 && !fs::exists(log_); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~HeldRun() { Release(); }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  bool held() const { return fs::exists(log_); }
  VornProcess& process() { return *process_; }
  void Release() { fs::remove(hold_); }

 private:
  fs::path hold_;
  fs::path log_;
  RunOptions options_;
  std::optional<VornProcess> process_;
};

TEST_F(Replacement, EverySignalThatEndsTheRunLeavesTheOldListAndNothingBeside) {
  VORN_SKIP_WITHOUT_PRELOAD();      // the import held by the fault library
  WriteFile(list_, RawText(3000));  // three reads' worth
  const std::string old_list = ReadFile(list_);
  // KILL too, which no handler hears: the new list has no name until it is whole.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGVTALRM, SIGPROF, SIGRTMIN, SIGKILL}) {
    const TempDir work;
    HeldRun import(lists_, work.path());
    ASSERT_TRUE(import.held()) << "signal " << signal_number;
    ASSERT_EQ(FilesInLists(), 1u) << "a named temporary file while the job runs";
    ::kill(import.process().pid(), signal_number);
    const ProgramRun run = import.process().Wait();
    EXPECT_EQ(run.exit_code, 128 + signal_number) << "signal " << signal_number;
    EXPECT_EQ(ReadFile(list_), old_list) << "signal " << signal_number;
    EXPECT_EQ(FilesInLists(), 1u) << "signal " << signal_number << ": a temporary file was left";
  }
}

// A list whose old version is written over in place (it has another name) is never left
// half old, half new: a signal that asks the run to end during the copy waits until it is
// whole, and then ends the run.
TEST_F(Replacement, ASignalDuringTheCopyOverTheOldFileActsOnceItIsWhole) {
  VORN_SKIP_WITHOUT_PRELOAD();  // the copy held by the fault library
  std::string list;
  for (int i = 0; i < 2000; ++i) {
    EntryFields fields;
    fields.phone = "1-555-" + std::to_string(1000 + i);
    list += EntryBytes(fields);
  }
  WriteFile(dir_ / "list.bbs", list);
  const ProgramRun whole = RunVorn(dir_.path(), {"-q", "-t", "jsonl", "list.bbs"});
  ASSERT_EQ(whole.exit_code, 0);
  ASSERT_GT(whole.output.size(), std::size_t{4} * 64 * 1024);  // copied in several writes
  const fs::path out = lists_ / "out.jsonl";
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    WriteFile(out, "an old output");
    fs::remove(dir_ / "other.jsonl");
    fs::create_hard_link(out, dir_ / "other.jsonl");
    const TempDir work;
    // Held at the second write over the old file: the first 64 KiB of it are new.
    HeldRun copy(lists_, work.path(), {"-q", "-o", "out.jsonl", (dir_ / "list.bbs").string()},
                 "pwrite", 2);
    ASSERT_TRUE(copy.held()) << "signal " << signal_number;
    ::kill(copy.process().pid(), signal_number);
    copy.Release();
    const ProgramRun run = copy.process().Wait();
    EXPECT_EQ(run.exit_code, 128 + signal_number) << "signal " << signal_number << "\n"
                                                  << run.output;
    EXPECT_TRUE(ReadFile(out) == whole.output)
        << "signal " << signal_number << ": " << ReadFile(out).size() << " bytes";
    EXPECT_EQ(StatusOf(out).inode, StatusOf(dir_ / "other.jsonl").inode);
    EXPECT_EQ(FilesInLists(), 2u) << "signal " << signal_number << ": a temporary file was left";
  }
}

// An output named by -o is written into a file of no name until it is whole: a run killed
// with KILL, which no handler hears, at the very end of its writing (the output written, about
// to reach the disk) leaves no file of its own, and an old output as it was.
TEST_F(Replacement, AKilledConversionLeavesNoFileOfItsOwn) {
  VORN_SKIP_WITHOUT_PRELOAD();  // the run held by the fault library
  std::string list;
  for (int i = 0; i < 2000; ++i) list += EntryBytes({.phone = "1-555-" + std::to_string(i)});
  WriteFile(lists_ / "list.bbs", list);
  struct Case {
    const char* what;
    const char* old_output;  // nullptr: none
    bool linked;             // another name links to the old output: it would be copied over
  };
  const Case cases[] = {
      {"a new output", nullptr, false},
      {"an old output, renamed over", "an old output", false},
      {"an old output of two names, copied over", "an old output", true},
  };
  const fs::path out = lists_ / "out.jsonl";
  for (const Case& c : cases) {
    fs::remove(out);
    fs::remove(dir_ / "other.jsonl");
    if (c.old_output != nullptr) WriteFile(out, c.old_output);
    if (c.linked) fs::create_hard_link(out, dir_ / "other.jsonl");
    const std::size_t files = FilesInLists();
    const TempDir work;
    HeldRun run(lists_, work.path(), {"-q", "-o", "out.jsonl", "list.bbs"}, "fsync", 1);
    ASSERT_TRUE(run.held()) << c.what;
    EXPECT_EQ(FilesInLists(), files) << c.what << ": a named file while the job runs";
    ::kill(run.process().pid(), SIGKILL);
    EXPECT_EQ(run.process().Wait().exit_code, 128 + SIGKILL) << c.what;
    EXPECT_EQ(FilesInLists(), files) << c.what << ": a file was left";
    if (c.old_output != nullptr) {
      EXPECT_EQ(ReadFile(out), c.old_output) << c.what;
    }
  }
}

// Where a file system has no unnamed files, the new version is made under its temporary
// name, and the spill files of a sort are unlinked as soon as they are open: the same output,
// and nothing left behind.
TEST_F(Replacement, WithoutUnnamedFilesTheTemporaryFilesAreNamedAndRemoved) {
  std::string list;
  for (int i = 0; i < 2000; ++i) list += EntryBytes({.phone = std::to_string(7919 * i % 2000)});
  WriteFile(dir_ / "list.bbs", list);
  const fs::path tmp = dir_ / "tmp";
  fs::create_directory(tmp);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* output;  // in lists_
    fs::path refused;    // the directory whose unnamed file the host refuses
  };
  const std::string out = (lists_ / "out.bbs").string();
  const Case cases[] = {
      {"an import onto its own name", {"/B:SELF.BBS"}, "SELF.BBS", lists_},
      {"an old output replaced", {"-q", "-o", out, "../list.bbs"}, "out.bbs", lists_},
      {"a new output",
       {"-q", "-o", (lists_ / "new.bbs").string(), "../list.bbs"},
       "new.bbs",
       lists_},
      {"a sort's spill files",
       {"-q", "--sort=phone", "-o", "sorted.bbs", "../list.bbs"},
       "sorted.bbs",
       tmp},
  };
  const auto reset = [&] {
    for (const auto& entry : fs::directory_iterator(lists_)) fs::remove(entry.path());
    WriteFile(list_, RawText(3));
    WriteFile(out, "an old output");
  };
  for (const Case& c : cases) {
    reset();
    RunOptions options;
    options.extra_environment = {"TMPDIR=" + tmp.string(), "VORN_SORT_MEMORY=20000"};
    // The import stamps its entries with the clock: both runs read one frozen moment, so that
    // two runs on either side of a second's turn write the same list.
    const std::vector<std::string> clock =
        LoadsPreloadedLibraries()
            ? std::vector<std::string>{"faketime", "-f", "2026-12-22 00:00:00"}
            : std::vector<std::string>{};
    options.prefix = clock;
    ASSERT_EQ(RunVorn(lists_, c.arguments, options).exit_code, 0) << c.what;
    const std::string expected = ReadFile(lists_ / c.output);
    reset();
    const fs::path log = dir_ / "strace.log";
    options.prefix = clock;
    options.prefix.insert(options.prefix.end(),
                          {"strace", "-f", "-qq", "-o", log.string(), "-P", c.refused.string(),
                           "-e", "trace=openat", "-e", "inject=openat:error=EOPNOTSUPP"});
    // The leak checker cannot work under ptrace.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      options.extra_environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    }
    const ProgramRun run = RunVorn(lists_, c.arguments, options);
    EXPECT_EQ(run.exit_code, 0) << c.what << "\n" << run.output;
    EXPECT_NE(ReadFile(log).find("O_TMPFILE"), std::string::npos)
        << c.what << ": no unnamed file was refused";
    EXPECT_TRUE(ReadFile(lists_ / c.output) == expected) << c.what;
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(lists_)) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"SELF.BBS", "out.bbs", c.output})) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp), {}), 0) << c.what;
  }
}

TEST_F(Replacement, AFileSizeSignalDoesNotEndTheRun) {
  VORN_SKIP_WITHOUT_PRELOAD();  // the import held by the fault library
  // It comes with a file-size limit, which makes the write fail like a full disk instead.
  WriteFile(list_, RawText(3000));
  const TempDir work;
  HeldRun import(lists_, work.path());
  ASSERT_TRUE(import.held());
  ::kill(import.process().pid(), SIGXFSZ);
  import.Release();
  EXPECT_EQ(import.process().Wait().exit_code, 0);
  EXPECT_EQ(ReadFile(list_).size(), std::size_t{3000} * 173);
  EXPECT_EQ(FilesInLists(), 1u);
}

TEST_F(Replacement, AScreenClosedUnderTheJobLeavesTheOldList) {
  VORN_SKIP_WITHOUT_PRELOAD();  // the import held by the fault library
  // vorn /B:SELF.BBS | head -3: the reader of the screen goes away while the job runs.
  WriteFile(list_, RawText(3000));
  const std::string old_list = ReadFile(list_);
  const TempDir work;
  HeldRun import(lists_, work.path());
  ASSERT_TRUE(import.held());
  import.process().CloseOutput();
  import.Release();
  const ProgramRun run = import.process().Wait();
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(ReadFile(list_), old_list);
  EXPECT_EQ(FilesInLists(), 1u);
}

}  // namespace
}  // namespace vorn::testing
