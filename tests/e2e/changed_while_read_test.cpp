// A list named on the command line that changes while a job reads it: what was read of it is
// no version of the list, so the job fails with 57, "it changed while it was read", as
// --unique and --diff do, and an output named by -o stays as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 3000;  // many reads' worth

// A run held by the fault library at its second read (the list's first bytes read, the rest
// to come), so that the test can change the list under it.
ProgramRun RunChangingTheList(const TempDir& dir, const std::vector<std::string>& arguments,
                              void (*change)(const fs::path& list)) {
  const TempDir work;
  const fs::path hold = work / "hold";
  const fs::path log = work / "log";
  WriteFile(hold, "");
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {std::string("LD_PRELOAD=") + VORN_FAULT_SHIM,
                               "VORN_FAULT_CALL=read",
                               "VORN_FAULT_NTH=2",
                               "VORN_FAULT_HOLD=" + hold.string(),
                               "VORN_FAULT_LOG=" + log.string(),
                               "TZ=UTC"};
  VornProcess run(dir.path(), arguments, options);
  for (int waited = 0; waited < 3000 && !fs::exists(log); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(fs::exists(log)) << "the run was never held";
  change(dir / "list.bbs");
  fs::remove(hold);
  return run.Wait();
}

TEST(ChangedWhileRead, AListChangedWhileAJobReadsItIsRefused) {
  VORN_SKIP_WITHOUT_PRELOAD();  // the run held by the fault library
  std::string list;
  for (int i = 0; i < kEntries; ++i) list += EntryBytes({.phone = "1-555-" + std::to_string(i)});
  struct Change {
    const char* what;
    void (*change)(const fs::path& list);
  };
  const Change changes[] = {
      // What a conversion once took for a list with bytes after its last whole entry.
      {"cut short inside an entry",
       [](const fs::path& file) { fs::resize_file(file, 173 * 9 + 50); }},
      {"grown by an entry",
       [](const fs::path& file) {
         std::ofstream(file, std::ios::binary | std::ios::app) << EntryBytes({});
       }},
      {"written over in place",
       [](const fs::path& file) {
         std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << EntryBytes({});
       }},
  };
  for (const Change& change : changes) {
    TempDir dir;
    // Into a file named by -o, which stays as it was.
    WriteFile(dir / "list.bbs", list);
    WriteFile(dir / "out.csv", "an old output");
    const ProgramRun converted =
        RunChangingTheList(dir, {"-o", "out.csv", "list.bbs"}, change.change);
    EXPECT_EQ(converted.exit_code, 57) << change.what << "\n" << converted.error;
    EXPECT_EQ(converted.error, "vorn: list.bbs: Device I/O Error. (it changed while it was read)\n")
        << change.what;
    EXPECT_TRUE(ReadFile(dir / "out.csv") == "an old output") << change.what;
    // Told by --check as what broke off its reading.
    WriteFile(dir / "list.bbs", list);
    const ProgramRun checked = RunChangingTheList(dir, {"--check", "list.bbs"}, change.change);
    EXPECT_EQ(checked.exit_code, 57) << change.what << "\n" << checked.output;
    EXPECT_NE(checked.output.find(", then Device I/O Error. (it changed while it was read)\n"),
              std::string::npos)
        << change.what << "\n"
        << checked.output;
  }
}

}  // namespace
}  // namespace vorn::testing
