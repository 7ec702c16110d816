#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorn::testing {

struct ProgramRun {
  int exit_code = -1;  // 128 + n when ended by signal n
  // Everything written to standard output and standard error; with `separate_error`, only
  // what went to standard output.
  std::string output;
  std::string error;  // with `separate_error`: what went to standard error
};

struct RunOptions {
  std::vector<std::string> extra_environment;  // NAME=value, added to a minimal one
  std::vector<std::string> prefix;             // a command to run vorn under (setpriv, faketime)
  std::string binary;                          // another copy of vorn to run; "": the one built
  bool separate_error = false;                 // standard error captured apart
  std::optional<std::string> input;            // fed through a pipe; otherwise /dev/null
};

// A run of the vorn binary under test in `directory` with `arguments`, its output going to
// a pipe, going on while the test does something to it.
class VornProcess {
 public:
  VornProcess(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
              const RunOptions& options = {});
  ~VornProcess();
  VornProcess(const VornProcess&) = delete;
  VornProcess& operator=(const VornProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Stops reading the program's standard output: its pipe has no reader any more.
  void CloseOutput();
  // Reads what is left and waits for the program to end.
  ProgramRun Wait();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int error_ = -1;
  std::thread feeder_;
  std::optional<ProgramRun> result_;
};

// Runs the vorn binary under test in `directory` with `arguments`, its output going to a
// pipe, and waits for it.
ProgramRun RunVorn(const std::filesystem::path& directory,
                   const std::vector<std::string>& arguments, const RunOptions& options = {});

// When the tests run as root, who may write anything, sets `options` to run a copy of vorn
// in `directory` (reachable wherever the build lives) as an ordinary user, so that
// permissions are refused as such a user sees them.
void RunAsOrdinaryUser(RunOptions& options, const std::filesystem::path& directory);

// Sets `options` to run a copy of vorn in `directory` as user `uid` with group `gid` and
// the supplementary `groups`; only root can.
void RunAsUser(RunOptions& options, const std::filesystem::path& directory, int uid, int gid,
               const std::vector<int>& groups);

// The binary under test, as the build put it.
std::string VornBinary();

// Whether the program under test loads a preloaded library (LD_PRELOAD: the fault library,
// faketime); a statically linked one never does.
bool LoadsPreloadedLibraries();

}  // namespace vorn::testing

// Skips a test that reaches the program through a preloaded library when it cannot.
#define VORN_SKIP_WITHOUT_PRELOAD()                \
  if (!::vorn::testing::LoadsPreloadedLibraries()) \
  GTEST_SKIP() << "a statically linked program loads no preloaded library"

namespace vorn::testing {}  // namespace vorn::testing
