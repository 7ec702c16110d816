// Every system call of a job, failed in turn: the job must report the failure with its
// number, never report success, never touch its input, and leave only whole entries. The
// few calls whose failure a job may get over (a thread it may not start, an attribute it may
// not copy) must then leave exactly what a run without the failure leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

// Enough for every output to take three buffers or more: the first fills while nothing is
// written, the next are written behind the job, the last at its close.
constexpr int kEntries = 5000;

struct Job {
  const char* id;  // the test's name
  const char* name;
  const char* command;
  const char* input;
  const char* output;
  // The kinds of call the job makes, each of which must have been failed: a shim that
  // stopped seeing a call would otherwise test nothing quietly.
  const char* reaches;
};

// What the test's name says of a job.
void PrintTo(const Job& job, std::ostream* out) { *out << job.name; }

constexpr const char* kEveryJobReaches = "open read write close fstat lstat pthread_create";
const Job kJobs[] = {
    {"RawExport", "raw export", "/RT:LIST.BBS", "LIST.BBS", "LIST.TXT", ""},
    {"LabelledExport", "labelled export", "/T:LIST.BBS", "LIST.BBS", "LIST.TXT", ""},
    {"RawImport", "raw import", "/B:RAW.TXT", "RAW.TXT", "RAW.BBS", ""},
    {"NameFoundWithoutRegardToCase", "a name found without regard to case", "/RT:lower.bbs",
     "lower.bbs", "LOWER.TXT", "opendir readdir closedir"},
    // Made without a name, then named beside it and renamed into place; as root, owned by
    // another user and with an attribute to copy.
    {"ImportOntoItsOwnName", "import onto its own name", "/B:SELF.BBS", "SELF.BBS", "SELF.BBS",
     "fsync linkat rename fchown fchmod listxattr getxattr setxattr"},
    // Another name links to it, so the new list is named beside it and copied over it in place.
    {"ImportOntoItsOwnLinkedName", "import onto its own linked name", "/B:LINKED.BBS", "LINKED.BBS",
     "LINKED.BBS", "fsync linkat fallocate pwrite ftruncate unlink"},
};

struct Errno {
  const char* name;
  int value;
};
const Errno kErrnos[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"EMFILE", EMFILE}};
const char* const kCalls[] = {
    "open",      "read",     "write",     "close",       "fsync",          "rename",
    "opendir",   "readdir",  "closedir",  "stat",        "lstat",          "fstat",
    "fchown",    "fchmod",   "ftruncate", "fallocate",   "pwrite",         "unlink",
    "listxattr", "getxattr", "setxattr",  "removexattr", "pthread_create", "linkat"};

const std::map<int, std::string> kMessages = {{57, "Device I/O Error."},
                                              {61, "Disk Full."},
                                              {67, "Too many files."},
                                              {75, "Path/File access error."}};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The numbers the error table may give a failed call: `failed` is what the shim logged.
// ENOSPC means no room for a new file while one is made, no room for data while writing,
// and a device error elsewhere; some calls serve both, so either number is right for them.
std::set<int> ExpectedNumbers(int errno_value, const std::string& failed) {
  if (errno_value == EACCES) return {75};
  if (errno_value == EMFILE) return {67};
  if (errno_value == EIO) return {57};
  if (StartsWith(failed, "open write") || StartsWith(failed, "linkat") ||
      StartsWith(failed, "fchown") || StartsWith(failed, "fchmod") ||
      failed.find("xattr") != std::string::npos) {
    return {67};
  }
  if (StartsWith(failed, "fstat")) return {57, 67};
  if (StartsWith(failed, "closedir")) return {57};
  for (const char* writing : {"write", "close", "fsync", "pwrite", "fallocate", "ftruncate"}) {
    if (StartsWith(failed, writing)) return {61};
  }
  return {57};
}

// Calls whose failure a job may get over, and then leaves all as a run without it would.
bool MayRecover(const std::string& failed, int errno_value) {
  // A thread the host will not start: the job reads and writes in line instead.
  if (StartsWith(failed, "pthread_create")) return true;
  return errno_value == EACCES &&
         (StartsWith(failed, "setxattr") || StartsWith(failed, "removexattr"));
}

std::string WithoutStamps(std::string list) {
  for (std::size_t entry = 0; entry + 173 <= list.size(); entry += 173) {
    std::fill(list.begin() + static_cast<long>(entry) + 128,
              list.begin() + static_cast<long>(entry) + 136, '\0');
  }
  return list;
}

bool SupportsAttributes(const fs::path& file) {
  return ::setxattr(file.c_str(), "user.vorn-test", "1", 1, 0) == 0 &&
         ::removexattr(file.c_str(), "user.vorn-test") == 0;
}

class FaultInjection : public ::testing::TestWithParam<Job> {
 protected:
  void SetUp() override {
    VORN_SKIP_WITHOUT_PRELOAD();
    std::string list, raw;
    for (int i = 0; i < kEntries; ++i) {
      EntryFields fields;
      fields.phone = "1-555-" + std::to_string(1000 + i);
      fields.first_date = 800000000 + i * 86400;
      list += EntryBytes(fields);
      raw += RawGroup(fields);
    }
    inputs_ = {{"LIST.BBS", list},
               {"RAW.TXT", raw},
               {"lower.bbs", list},
               {"SELF.BBS", raw},
               {"LINKED.BBS", raw}};
    root_ = ::geteuid() == 0;
    Reset();
    attributes_ = SupportsAttributes(dir_ / "SELF.BBS");
    // What the job writes when nothing fails.
    const Job& job = GetParam();
    Reset();
    ASSERT_EQ(RunVorn(dir_.path(), {job.command}).exit_code, 0) << job.name;
    expected_[job.name] = ReadFile(dir_ / job.output);
  }

  void Reset() {
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
    for (const auto& entry : fs::directory_iterator(links_.path())) fs::remove(entry.path());
    for (const auto& [name, bytes] : inputs_) WriteFile(dir_ / name, bytes);
    fs::create_hard_link(dir_ / "LINKED.BBS", links_ / "OTHER-NAME.BBS");
    if (root_) ::chown((dir_ / "SELF.BBS").c_str(), 1000, 1000);
    if (attributes_) ::setxattr((dir_ / "SELF.BBS").c_str(), "user.vorn-note", "kept", 4, 0);
  }

  // What an import onto its own name must keep of the file it replaces.
  void ExpectOwnershipKept(const Job& job, const std::string& where) {
    if (std::string(job.input) != "SELF.BBS") return;
    struct stat status {};
    ASSERT_EQ(::stat((dir_ / "SELF.BBS").c_str(), &status), 0);
    if (root_) {
      EXPECT_EQ(status.st_uid, 1000u) << where;
    }
    if (attributes_) {
      char value[16] = {};
      EXPECT_EQ(::getxattr((dir_ / "SELF.BBS").c_str(), "user.vorn-note", value, sizeof value), 4)
          << where;
    }
  }

  // Checks one run in which call `k` of `call` failed with `error`; false when the job
  // never made that call.
  bool CheckOne(const Job& job, const char* call, const Errno& error, int k, bool short_write) {
    Reset();
    const fs::path log = fs::path(dir_.path().string() + ".log");
    fs::remove(log);
    RunOptions options;
    options.extra_environment = {
        std::string("LD_PRELOAD=") + VORN_FAULT_SHIM, std::string("VORN_FAULT_CALL=") + call,
        "VORN_FAULT_NTH=" + std::to_string(k), "VORN_FAULT_ERRNO=" + std::to_string(error.value),
        "VORN_FAULT_LOG=" + log.string()};
    if (short_write) options.extra_environment.emplace_back("VORN_FAULT_SHORT=1");
    const ProgramRun run = RunVorn(dir_.path(), {job.command}, options);
    if (!fs::exists(log)) {
      EXPECT_EQ(run.exit_code, 0) << job.name << " with no failure";
      return false;
    }
    const std::string failed = ReadFile(log);
    fs::remove(log);
    ++cases_;
    const std::string where = std::string(job.name) + ", " + error.name + ", " + failed +
                              (short_write ? " (short)" : "") + ", call " + std::to_string(k);
    const bool self = std::string(job.input) == job.output;
    const std::string input_now = ReadFile(dir_ / job.input);
    const std::string& complete = expected_.at(job.name);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      left.insert(entry.path().filename());
    }
    std::set<std::string> allowed{"LIST.BBS", "RAW.TXT",    "lower.bbs",
                                  "SELF.BBS", "LINKED.BBS", job.output};

    if (run.exit_code == 0) {
      // Got over it: then all is exactly as without the failure.
      EXPECT_TRUE(MayRecover(failed, error.value)) << where << ": reported as a success";
      const std::string output = ReadFile(dir_ / job.output);
      const bool stamped = std::string(job.command).starts_with("/B:");
      EXPECT_TRUE(stamped ? WithoutStamps(output) == WithoutStamps(complete) : output == complete)
          << where << ": the output is not what a run without the failure writes";
      for (const auto& name : left) EXPECT_TRUE(allowed.count(name)) << where << ": " << name;
      ExpectOwnershipKept(job, where);
      return true;
    }

    const std::set<int> numbers = ExpectedNumbers(error.value, failed);
    EXPECT_TRUE(numbers.count(run.exit_code)) << where << ": exit " << run.exit_code << "\n"
                                              << run.output;
    EXPECT_EQ(run.output.find(" created..."), std::string::npos) << where;
    const bool screen_write_lost = short_write && failed == "write fd=1\n";
    if (!screen_write_lost && kMessages.count(run.exit_code)) {
      EXPECT_NE(run.output.find(kMessages.at(run.exit_code)), std::string::npos) << where;
    }

    // The input is as it was, or an import onto its own name has put the complete new list
    // in its place (the job was done and only its last report or the removal of the
    // temporary file failed), or, copied over in place and cut short, left the complete
    // new list in a temporary file beside it. The user never loses both.
    std::string kept_new;
    for (const auto& name : left) {
      if (name.find(".vorn-") == std::string::npos) continue;
      kept_new = ReadFile(dir_ / name);
      allowed.insert(name);
    }
    if (input_now != inputs_.at(job.input)) {
      const bool replaced = self && WithoutStamps(input_now) == WithoutStamps(complete);
      const bool kept = self && WithoutStamps(kept_new) == WithoutStamps(complete);
      EXPECT_TRUE(replaced || kept) << where << ": input changed, and no complete new list";
    }
    if (!kept_new.empty() || left.size() > allowed.size()) {
      const bool may_keep = StartsWith(failed, "unlink") || std::string(job.input) == "LINKED.BBS";
      EXPECT_TRUE(may_keep) << where << ": a temporary file was left behind";
    }
    for (const auto& name : left) {
      EXPECT_TRUE(allowed.count(name)) << where << ": " << name << " left behind";
    }

    // What was written is whole entries, the first ones of the full output.
    if (!self && fs::exists(dir_ / job.output)) {
      const std::string partial = ReadFile(dir_ / job.output);
      EXPECT_LE(partial.size(), complete.size()) << where;
      const std::string prefix = complete.substr(0, partial.size());
      if (std::string(job.command).starts_with("/B:")) {
        EXPECT_EQ(partial.size() % 173, 0u) << where;
        EXPECT_TRUE(WithoutStamps(partial) == WithoutStamps(prefix))
            << where << ": not the first entries";
      } else {
        EXPECT_TRUE(partial == prefix) << where << ": not the first entries";
        const bool whole = std::string(job.command).starts_with("/T:")
                               ? partial.empty() || partial.ends_with("\r\n\r\n")
                               : partial.size() % 134 == 0;
        EXPECT_TRUE(whole) << where << ": ends inside an entry at " << partial.size();
      }
    }
    return true;
  }

  TempDir dir_;
  TempDir links_;
  bool root_ = false;
  bool attributes_ = false;
  std::map<std::string, std::string> inputs_;
  std::map<std::string, std::string> expected_;
  int cases_ = 0;
};

// Each job a test of its own, so that they run side by side.
TEST_P(FaultInjection, EveryFailingCallIsReportedAndLosesNothing) {
  const Job& job = GetParam();
  std::map<std::string, int> per_call;
  for (const Errno& error : kErrnos) {
    for (const char* call : kCalls) {
      for (int k = 1; k <= 64 && CheckOne(job, call, error, k, false); ++k) ++per_call[call];
    }
  }
  // A disk that fills in the middle of a write takes part of it first.
  for (int k = 1; k <= 64 && CheckOne(job, "write", kErrnos[0], k, true); ++k) {
  }
  std::printf("fault injection, %s: %d (errno, call) cases\n", job.name, cases_);
  for (const auto& [call, count] : per_call) std::printf("  %s: %d\n", call.c_str(), count);
  RecordProperty("cases", cases_);
  // Attributes only where the file system has them, the owner only as root.
  std::istringstream reaches(std::string(kEveryJobReaches) + " " + job.reaches);
  for (std::string name; reaches >> name;) {
    if (!attributes_ && name.find("xattr") != std::string::npos && name != "listxattr") continue;
    if (!root_ && name == "fchown") continue;
    EXPECT_GT(per_call[name], 0) << job.name << ": " << name << " was never reached";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryJob, FaultInjection, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<Job>& info) { return info.param.id; });

// The same kind of check from outside the program: strace fails the system call itself,
// below the C library (a directory's getdents64 under readdir, the newfstatat under fstat),
// where a preloaded library cannot reach.
TEST(SystemCallFaults, StraceFailsCallsBelowTheLibrary) {
  struct Case {
    const char* what;
    const char* command;
    const char* only_on;  // strace -P: only the calls that touch this file
    const char* inject;
    int number;
  };
  const Case cases[] = {
      {"listing the directory for a name's case", "/RT:lower.bbs", nullptr, "getdents64:error=EIO",
       57},
      {"the identity of an old output", "/RT:LIST.BBS", "LIST.TXT", "newfstatat:error=EIO", 57},
      {"the identity of an input that is its output", "/B:SELF.BBS", "SELF.BBS",
       "newfstatat:error=EACCES:when=2", 75},
      {"emptying an old output", "/RT:LIST.BBS", "LIST.TXT", "ftruncate:error=EIO", 57},
      {"the second write of the output", "/RT:LIST.BBS", "LIST.TXT", "write:error=ENOSPC:when=2",
       61},
      {"putting the new list in place", "/B:SELF.BBS", nullptr, "rename:error=EIO", 57},
      // The new list is made without a name in the list's directory, and named once whole.
      {"making the new list", "/B:SELF.BBS", ".", "openat:error=ENOSPC", 67},
      {"naming the new list", "/B:SELF.BBS", nullptr, "linkat:error=EIO", 57},
  };
  std::string list;
  for (int i = 0; i < kEntries; ++i) list += EntryBytes({});
  const std::string raw = RawGroup({});
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "LIST.BBS", list);
    WriteFile(dir / "lower.bbs", list);
    WriteFile(dir / "LIST.TXT", "an old output");
    WriteFile(dir / "SELF.BBS", raw);
    RunOptions options;
    options.prefix = {
        "strace", "-f", "-qq", "-o", "/dev/null", "-e", std::string("inject=") + c.inject};
    // The leak checker cannot work under ptrace.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      options.extra_environment = {std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0"};
    }
    if (c.only_on != nullptr) {
      const fs::path only_on = std::string(c.only_on) == "." ? dir.path() : dir / c.only_on;
      options.prefix.insert(options.prefix.end() - 2, {"-P", only_on.string()});
    }
    const ProgramRun run = RunVorn(dir.path(), {c.command}, options);
    EXPECT_EQ(run.exit_code, c.number) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output.find(" created..."), std::string::npos) << c.what;
    EXPECT_EQ(ReadFile(dir / "SELF.BBS"), raw) << c.what;
    const std::string output = ReadFile(dir / "LIST.TXT");
    EXPECT_TRUE(output == "an old output" || output.size() % 134 == 0)
        << c.what << ": " << output.size();
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 4u) << c.what << ": a file was left behind";
  }
}

// An old job whose output's name cannot be looked up (its directory not listed, its entry
// not examined) must not take the name for absent: that would make a second file beside a
// list.txt it could not see. It fails with the look-up's number and makes nothing.
TEST(SystemCallFaults, AnOldJobWhoseOutputNameCannotBeLookedUpFails) {
  struct Case {
    const char* what;
    const char* command;
    const char* old_output;  // what the folder holds under the output's name
    const char* only_on;     // strace -P
    const char* inject;
    int number;
  };
  const Case cases[] = {
      {"reading the folder for the name's case", "/RT:LIST.BBS", "list.txt", nullptr,
       "getdents64:error=EIO", 57},
      {"opening the folder with no handle left", "/B:RAW.TXT", "raw.bbs", ".",
       "openat:error=EMFILE", 67},
      {"opening the folder without access", "/T:LIST.BBS", "List.Txt", ".", "openat:error=EACCES",
       75},
      {"examining the name as written", "/RT:LIST.BBS", "LIST.TXT", "LIST.TXT",
       "newfstatat:error=EIO:when=1", 57},
  };
  std::string list;
  for (int i = 0; i < 3; ++i) list += EntryBytes({});
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "LIST.BBS", list);
    WriteFile(dir / "RAW.TXT", RawGroup({}));
    WriteFile(dir / c.old_output, "an old output");
    RunOptions options;
    options.prefix = {
        "strace", "-f", "-qq", "-o", "/dev/null", "-e", std::string("inject=") + c.inject};
    if (c.only_on != nullptr) options.prefix.insert(options.prefix.end() - 2, {"-P", c.only_on});
    // The leak checker cannot work under ptrace.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      options.extra_environment = {std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0"};
    }
    const ProgramRun run = RunVorn(dir.path(), {c.command}, options);
    EXPECT_EQ(run.exit_code, c.number) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output.find(" created..."), std::string::npos) << c.what;
    EXPECT_EQ(ReadFile(dir / c.old_output), "an old output") << c.what;
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      left.insert(entry.path().filename());
    }
    EXPECT_EQ(left, (std::set<std::string>{"LIST.BBS", "RAW.TXT", c.old_output})) << c.what;
  }
}

// A run under strace that fails the calls `inject` names on `file` only, through `script`
// (sh -c, the program as "$0"), with standard error apart.
RunOptions FailingOneFile(const fs::path& file, const std::string& inject, const char* script) {
  RunOptions options;
  options.separate_error = true;
  options.prefix = {"strace",           "-f", "-qq", "-o",  "/dev/null", "-P", file.string(), "-e",
                    "inject=" + inject, "sh", "-c",  script};
  // The leak checker cannot work under ptrace.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    options.extra_environment = {std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0"};
  }
  return options;
}

// A large output is written behind the job while it goes on reading. A write that fails
// there must still be the failure reported, with nothing the job did after it shown: not the
// end of the input inside an entry that comes later, not a warning about a later entry.
TEST(SystemCallFaults, AWriteThatFailsBehindTheJobIsTheFailureReported) {
  std::string raw;
  for (int i = 0; i < kEntries; ++i) raw += RawGroup({});
  // A sysop cut to its field (with a warning), and then the input ends inside an entry.
  raw += "555-0100\r\nTest System\r\n" + std::string(60, 'S') + "\r\nd\r\n2400\r\nsw\r\np\r";
  struct Case {
    const char* what;
    std::vector<std::string> command;
    const char* output;  // the list written; the new command line's is its standard output
    const char* failure;
  };
  const Case cases[] = {
      {"the old import", {"/B:RAW.TXT"}, "RAW.BBS", "Disk Full."},
      {"the new command line",
       {"-f", "raw", "-t", "list", "RAW.TXT"},
       "OUT.BBS",
       "vorn: standard output: Disk Full."},
      // Where the cut is itself a failure.
      {"the new command line, strict",
       {"--strict", "-f", "raw", "-t", "list", "RAW.TXT"},
       "OUT.BBS",
       "vorn: standard output: Disk Full."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "RAW.TXT", raw);
    const fs::path output = dir / c.output;
    const bool to_standard_output = std::string(c.output) == "OUT.BBS";
    const RunOptions options =
        FailingOneFile(output, "write:error=ENOSPC:when=2",
                       to_standard_output ? R"(exec "$0" "$@" > OUT.BBS)" : R"(exec "$0" "$@")");
    const ProgramRun run = RunVorn(dir.path(), c.command, options);
    const std::string told = run.output + run.error;
    EXPECT_EQ(run.exit_code, 61) << c.what << "\n" << told;
    EXPECT_NE(told.find(c.failure), std::string::npos) << c.what << "\n" << told;
    EXPECT_EQ(told.find("Input past end"), std::string::npos) << c.what << "\n" << told;
    EXPECT_EQ(told.find("cut"), std::string::npos) << c.what << "\n" << told;
    // What was shown before the failure still is, as writing in line shows it.
    if (!to_standard_output) {
      EXPECT_NE(told.find("Working."), std::string::npos) << c.what << "\n" << told;
    }
    // What reached the disk is whole entries: those of the first write.
    const std::string written = ReadFile(output);
    EXPECT_GT(written.size(), 0u) << c.what;
    EXPECT_LT(written.size(), std::size_t{173} * kEntries) << c.what;
    EXPECT_EQ(written.size() % 173, 0u) << c.what;
  }
}

// A list of many entries, each its own phone number, as LIST.BBS and as LIST.JSONL in `dir`;
// gives the list.
std::string WriteListAndItsJsonLines(const TempDir& dir) {
  std::string list;
  for (int i = 0; i < kEntries; ++i) {
    EntryFields fields;
    fields.phone = "1-555-" + std::to_string(1000 + i);
    list += EntryBytes(fields);
  }
  WriteFile(dir / "LIST.BBS", list);
  EXPECT_EQ(RunVorn(dir.path(), {"-o", "LIST.JSONL", "LIST.BBS"}).exit_code, 0);
  return list;
}

// JSON Lines are read in batches ahead of the job and matched on worker threads. A read
// that fails ahead of it is still reported after exactly the entries of the lines before it,
// and nothing after it is read or told of: not a line that is no JSON further on.
TEST(SystemCallFaults, AReadThatFailsAheadOfAJsonLinesJobComesAfterTheLinesBeforeIt) {
  TempDir dir;
  const std::string list = WriteListAndItsJsonLines(dir);
  std::string text = ReadFile(dir / "LIST.JSONL");
  constexpr std::size_t kRead = std::size_t{64} * 1024;  // each read the input makes
  ASSERT_GT(text.size(), 10 * kRead);
  text.insert(text.find('\n', 6 * kRead) + 1, "{not json}\n");
  WriteFile(dir / "LIST.JSONL", text);
  // Four reads succeed; the lines ended within them are the entries.
  const std::size_t lines = static_cast<std::size_t>(
      std::count(text.begin(), text.begin() + static_cast<long>(4 * kRead), '\n'));
  const RunOptions options =
      FailingOneFile(dir / "LIST.JSONL", "read:error=EIO:when=5", R"(exec "$0" "$@" > OUT.BBS)");
  const ProgramRun run = RunVorn(dir.path(), {"-f", "jsonl", "-t", "list", "LIST.JSONL"}, options);
  EXPECT_EQ(run.exit_code, 57) << run.error;
  EXPECT_EQ(run.error, "vorn: LIST.JSONL: Device I/O Error. (Input/output error)\n");
  const std::string written = ReadFile(dir / "OUT.BBS");
  EXPECT_EQ(written.size(), 173 * lines);
  EXPECT_TRUE(written == list.substr(0, written.size()));
}

// A worker the host will not start leaves the lines to the job's own thread: the same list.
TEST(SystemCallFaults, JsonLinesReadWithoutTheirWorkersGiveTheSameList) {
  VORN_SKIP_WITHOUT_PRELOAD();
  TempDir dir;
  const std::string list = WriteListAndItsJsonLines(dir);
  // The reader's thread, the workers and the writer's: each refused in turn.
  for (int k = 1; k <= 6; ++k) {
    fs::remove(dir / "OUT.BBS");
    RunOptions options;
    options.extra_environment = {
        std::string("LD_PRELOAD=") + VORN_FAULT_SHIM, "VORN_FAULT_CALL=pthread_create",
        "VORN_FAULT_NTH=" + std::to_string(k), "VORN_FAULT_ERRNO=" + std::to_string(EAGAIN)};
    const ProgramRun run =
        RunVorn(dir.path(), {"-f", "jsonl", "-t", "list", "-o", "OUT.BBS", "LIST.JSONL"}, options);
    EXPECT_EQ(run.exit_code, 0) << "thread " << k << " refused\n" << run.output;
    EXPECT_TRUE(ReadFile(dir / "OUT.BBS") == list) << "thread " << k << " refused";
  }
}

}  // namespace
}  // namespace vorn::testing
