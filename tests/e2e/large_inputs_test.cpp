// Inputs large enough that every thread of the program runs: the reading ahead and the
// writing behind, the text readers' workers, the sorts' runs spilled, sliced and merged on
// threads, and the comparison's look at both lists as they are read. Each job's output is
// checked against what it must be, known from how the input was made; each job's threads
// are counted, so that the inputs stay large enough for them. The same tests run under
// ThreadSanitizer (the tsan preset), whose reports fail them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

constexpr std::size_t kEntry = 173;
constexpr int kEntries = 60'000;  // 10 MB of list: many read buffers, text batches and runs

// Entry `i` of a list of distinct keys in the order of both its phone numbers and its
// system names; its other fields vary, so that the sorts' keys are not the whole entry.
std::string DistinctEntry(int i) {
  char phone[24];
  std::snprintf(phone, sizeof phone, "1-%03d-%03d-%04d", 200 + i / 1'000'000, i / 10'000 % 100,
                i % 10'000);
  static const char* const kSysops[] = {"Ada", "Kaz", "Lena Brandt", "Omar F.", "J. Okonkwo"};
  return EntryBytes({.phone = phone,
                     .system = "Board " + std::to_string(1'000'000 + i),
                     .sysop = kSysops[i * 7 % 5],
                     .description = "Files and doors " + std::to_string(i % 97),
                     .speed = i % 3 == 0 ? "9600" : "2400",
                     .first_date = 400'000'000 + i * 97,
                     .last_date = 900'000'000 + i * 31,
                     .added_by = i % 2 == 0 ? "Sysop" : "Tester"});
}

std::string Ordered() {
  std::string list;
  for (int i = 0; i < kEntries; ++i) list += DistinctEntry(i);
  return list;
}

// The same entries in another order: i times a number prime to their count.
std::string Shuffled() {
  std::string list;
  for (int i = 0; i < kEntries; ++i) list += DistinctEntry(static_cast<int>(i * 7919LL % kEntries));
  return list;
}

class LargeInputs : public ::testing::Test {
 protected:
  // Runs vorn with a sort's memory of `sort_memory` bytes (none: the program's own).
  ProgramRun Vorn(const std::vector<std::string>& arguments, const std::string& sort_memory = "",
                  const std::vector<std::string>& prefix = {}) {
    RunOptions options;
    options.separate_error = true;
    options.prefix = prefix;
    options.extra_environment = {"TZ=UTC", "TMPDIR=" + tmp_.path().string()};
    if (!sort_memory.empty()) {
      options.extra_environment.push_back("VORN_SORT_MEMORY=" + sort_memory);
    }
    // The leak checker cannot stop the program's threads under ptrace.
    if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr && !prefix.empty()) {
      options.extra_environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    }
    return RunVorn(dir_.path(), arguments, options);
  }

  // Runs vorn as Vorn() does, and gives the threads it started beside its own: the calls
  // that made one, each told on the line that ends with the new thread's number.
  int ThreadsStarted(const std::vector<std::string>& arguments,
                     const std::string& sort_memory = "") {
    const std::string trace = (dir_ / "trace").string();
    const ProgramRun run =
        Vorn(arguments, sort_memory,
             {"strace", "-f", "-qq", "--seccomp-bpf", "-e", "trace=clone,clone3", "-o", trace});
    EXPECT_LE(run.exit_code, 1) << run.error;
    int started = 0;
    std::istringstream calls(ReadFile(trace));
    for (std::string line; std::getline(calls, line);) {
      const std::size_t result = line.rfind("= ");
      if (line.find("clone") != std::string::npos && result != std::string::npos &&
          std::atoi(line.c_str() + result + 2) > 0) {
        ++started;
      }
    }
    return started;
  }

  TempDir dir_;
  TempDir tmp_;
};

// Every lossless text format read back gives the list, byte for byte.
TEST_F(LargeInputs, TextFormatsWrittenAndReadBackGiveTheList) {
  const std::string list = Ordered();
  WriteFile(dir_ / "list.bbs", list);
  for (const std::string format : {"csv", "jsonl", "json"}) {
    const std::string text = "list." + format;
    const ProgramRun written = Vorn({"-t", format, "-o", text, "list.bbs"});
    ASSERT_EQ(written.exit_code, 0) << format << written.error;
    const ProgramRun back = Vorn({"-f", format, "-t", "list", "-o", "back.bbs", text});
    ASSERT_EQ(back.exit_code, 0) << format << back.error;
    EXPECT_TRUE(ReadFile(dir_ / "back.bbs") == list) << format;
    // The reading ahead, the workers and the writing behind.
    EXPECT_GE(ThreadsStarted({"-f", format, "-t", "list", "-o", "again.bbs", text}), 3) << format;
  }
}

// A sort of a shuffled list gives the list in its order, by either key, in its memory and
// spilled in hundreds of runs; of the list already in order, the list itself.
TEST_F(LargeInputs, SortsGiveTheOrderedList) {
  const std::string ordered = Ordered();
  WriteFile(dir_ / "ordered.bbs", ordered);
  WriteFile(dir_ / "shuffled.bbs", Shuffled());
  for (const std::string key : {"phone_digits", "system"}) {
    for (const std::string memory : {"", "200000"}) {
      for (const std::string input : {"ordered.bbs", "shuffled.bbs"}) {
        const ProgramRun run = Vorn({"-q", "--sort=" + key, "-o", "sorted.bbs", input}, memory);
        ASSERT_EQ(run.exit_code, 0) << run.error;
        EXPECT_TRUE(ReadFile(dir_ / "sorted.bbs") == ordered) << key << " " << memory << input;
      }
    }
  }
  EXPECT_GE(ThreadsStarted({"-q", "--sort=system", "-o", "sorted.bbs", "shuffled.bbs"}, "200000"),
            4);
}

// Doubles dropped of many copies of one list: the first copy is what is kept.
TEST_F(LargeInputs, UniqueOfCopiesOfOneListKeepsTheFirstCopy) {
  std::string copy;
  for (int i = 0; i < 4096; ++i) copy += DistinctEntry(i);
  std::string copies;
  while (copies.size() < kEntries * kEntry) copies += copy;
  WriteFile(dir_ / "copies.bbs", copies);
  for (const std::string memory : {"", "200000"}) {
    const ProgramRun run = Vorn({"-q", "--unique", "-o", "kept.bbs", "copies.bbs"}, memory);
    ASSERT_EQ(run.exit_code, 0) << run.error;
    EXPECT_TRUE(ReadFile(dir_ / "kept.bbs") == copy) << memory;
  }
  EXPECT_GE(ThreadsStarted({"-q", "--unique", "-o", "kept.bbs", "copies.bbs"}, "200000"), 4);
}

// Lists compared: with every other entry changed (no run of entries shared), and an edition
// that shares long runs with the list (a block removed, one entry changed).
TEST_F(LargeInputs, DiffCountsWhatChanged) {
  const std::string list = Shuffled();
  WriteFile(dir_ / "list.bbs", list);
  std::string changed = list;
  for (std::size_t i = 1; i < kEntries; i += 2) changed[i * kEntry + 53] ^= 0x20;  // the sysop's
  WriteFile(dir_ / "changed.bbs", changed);
  std::string edition = list.substr(0, kEntry * 20'000) + list.substr(kEntry * 20'100);
  edition[kEntry * 30'000 + 30] = 'x';
  WriteFile(dir_ / "edition.bbs", edition);
  struct Case {
    const char* other;
    std::string counts;
  };
  for (const Case& c : {Case{"changed.bbs", "0 removed, 0 added, 30000 changed, 30000 the same"},
                        Case{"edition.bbs", "100 removed, 0 added, 1 changed, 59899 the same"}}) {
    for (const std::string memory : {"", "200000"}) {
      const ProgramRun run = Vorn({"--diff", "list.bbs", c.other}, memory);
      ASSERT_EQ(run.exit_code, 1) << run.error;
      const std::string last = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
      EXPECT_EQ(last, c.counts + "\n") << c.other << " " << memory;
    }
    EXPECT_GE(ThreadsStarted({"--diff", "list.bbs", c.other}, "200000"), 4) << c.other;
  }
}

}  // namespace
}  // namespace vorn::testing
