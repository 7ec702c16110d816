#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::testing {

struct ProgramRun {
  int exit_code = -1;  // 128 + n when ended by signal n
  std::string output;  // everything written to standard output and standard error
};

struct RunOptions {
  std::vector<std::string> extra_environment;  // NAME=value, added to a minimal one
  std::vector<std::string> prefix;             // a command to run vorn under (setpriv, faketime)
  std::string binary;                          // another copy of vorn to run; "": the one built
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

}  // namespace vorn::testing
