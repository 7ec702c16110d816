// Every system call of a job, failed in turn: the job must report the failure with its
// number, never report success, never touch its input, and leave only whole entries.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 700;  // enough for every file to take more than one buffer

struct Job {
  const char* name;
  const char* command;
  const char* input;
  const char* output;
};

const Job kJobs[] = {
    {"raw export", "/RT:LIST.BBS", "LIST.BBS", "LIST.TXT"},
    {"labelled export", "/T:LIST.BBS", "LIST.BBS", "LIST.TXT"},
    {"raw import", "/B:RAW.TXT", "RAW.TXT", "RAW.BBS"},
    {"import onto its own name", "/B:SELF.BBS", "SELF.BBS", "SELF.BBS"},
};

struct Errno {
  const char* name;
  int value;
};
const Errno kErrnos[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"EMFILE", EMFILE}};
const char* const kCalls[] = {"open", "read", "write", "close", "fsync", "rename"};

const std::map<int, std::string> kMessages = {{57, "Device I/O Error."},
                                              {61, "Disk Full."},
                                              {67, "Too many files."},
                                              {75, "Path/File access error."}};

// The number the error table gives a failed call: `failed` is what the shim logged.
int ExpectedNumber(int errno_value, const std::string& failed) {
  if (errno_value == EACCES) return 75;
  if (errno_value == EMFILE) return 67;
  if (errno_value == EIO) return 57;
  // ENOSPC: no room for a new file, or for data, or a device error where it means neither.
  if (failed.starts_with("open write")) return 67;
  if (failed.starts_with("write") || failed.starts_with("close") || failed.starts_with("fsync"))
    return 61;
  return 57;
}

std::string WithoutStamps(std::string list) {
  for (std::size_t entry = 0; entry + 173 <= list.size(); entry += 173) {
    std::fill(list.begin() + static_cast<long>(entry) + 128,
              list.begin() + static_cast<long>(entry) + 136, '\0');
  }
  return list;
}

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string list, raw;
    for (int i = 0; i < kEntries; ++i) {
      EntryFields fields;
      fields.phone = "1-555-" + std::to_string(1000 + i);
      fields.first_date = 800000000 + i * 86400;
      list += EntryBytes(fields);
      raw += RawGroup(fields);
    }
    inputs_ = {{"LIST.BBS", list}, {"RAW.TXT", raw}, {"SELF.BBS", raw}};
    // What each job writes when nothing fails.
    for (const Job& job : kJobs) {
      Reset();
      ASSERT_EQ(RunVorn(dir_.path(), {job.command}).exit_code, 0) << job.name;
      expected_[job.name] = ReadFile(dir_ / job.output);
    }
  }

  void Reset() {
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
    for (const auto& [name, bytes] : inputs_) WriteFile(dir_ / name, bytes);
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

    const int expected = ExpectedNumber(error.value, failed);
    EXPECT_EQ(run.exit_code, expected) << where << "\n" << run.output;
    EXPECT_EQ(run.output.find(" created..."), std::string::npos) << where;
    const bool screen_write_lost = short_write && failed == "write fd=1\n";
    if (!screen_write_lost) {
      EXPECT_NE(run.output.find(kMessages.at(expected)), std::string::npos) << where;
    }

    // The input is as it was, and nothing but the input and the output is left. An import
    // onto its own name has replaced its input only if the job was done and just its last
    // line could not reach the screen.
    const bool self = std::string(job.input) == job.output;
    const std::string input_now = ReadFile(dir_ / job.input);
    const bool replaced_when_done =
        self && failed == "write fd=1\n" &&
        WithoutStamps(input_now) == WithoutStamps(expected_.at(job.name));
    if (!replaced_when_done) {
      EXPECT_TRUE(input_now == inputs_.at(job.input)) << where << ": input changed";
    }
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      left.insert(entry.path().filename());
    std::set<std::string> allowed{"LIST.BBS", "RAW.TXT", "SELF.BBS", job.output};
    for (const auto& name : left)
      EXPECT_TRUE(allowed.count(name)) << where << ": " << name << " left behind";

    // What was written is whole entries, the first ones of the full output.
    if (!self && fs::exists(dir_ / job.output)) {
      const std::string full = expected_.at(job.name);
      const std::string partial = ReadFile(dir_ / job.output);
      EXPECT_LE(partial.size(), full.size()) << where;
      const std::string prefix = full.substr(0, partial.size());
      if (std::string(job.command).starts_with("/B:")) {
        EXPECT_EQ(partial.size() % 173, 0u) << where;
        EXPECT_TRUE(WithoutStamps(partial) == WithoutStamps(prefix))
            << where << ": not the first entries";
      } else {
        EXPECT_TRUE(partial == prefix) << where << ": not the first entries";
        const bool whole = std::string(job.command).starts_with("/RT:")
                               ? partial.size() % 134 == 0
                               : partial.empty() || partial.ends_with("\r\n\r\n");
        EXPECT_TRUE(whole) << where << ": ends inside an entry at " << partial.size();
      }
    }
    return true;
  }

  TempDir dir_;
  std::map<std::string, std::string> inputs_;
  std::map<std::string, std::string> expected_;
  int cases_ = 0;
};

TEST_F(FaultInjection, EveryFailingCallIsReportedAndLosesNothing) {
  for (const Job& job : kJobs) {
    for (const Errno& error : kErrnos) {
      for (const char* call : kCalls) {
        for (int k = 1; k <= 64 && CheckOne(job, call, error, k, false); ++k) {
        }
      }
    }
    // A disk that fills in the middle of a write takes part of it first.
    for (int k = 1; k <= 64 && CheckOne(job, "write", kErrnos[0], k, true); ++k) {
    }
  }
  std::printf("fault injection: %d (job, errno, call) cases\n", cases_);
  RecordProperty("cases", cases_);
  EXPECT_GT(cases_, 200);
}

}  // namespace
}  // namespace vorn::testing
