// The curator's tools: doubles dropped, entries sorted and lists compared, every kept entry
// byte for byte as it came, in bounded memory (a small bound set for the tests makes the
// sort spill and merge on small inputs).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kEntry = 173;

std::string Sample() { return ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"); }

std::string EntryOf(const std::string& list, std::size_t index) {
  return list.substr(index * kEntry, kEntry);
}

class Curator : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments, const std::string& sort_memory = "") {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC", "TMPDIR=" + tmp_.path().string()};
    if (!sort_memory.empty())
      options.extra_environment.push_back("VORN_SORT_MEMORY=" + sort_memory);
    return RunVorn(dir_.path(), arguments, options);
  }
  bool NothingLeftInTmp() const { return fs::is_empty(tmp_.path()); }

  TempDir dir_;
  TempDir tmp_;
};

// Lists merged without doubles: each survivor is its original entry, byte for byte, in the
// order the entries came; of one key the first is kept, or with --keep-last the last.
TEST_F(Curator, UniqueKeepsOneEntryOfEachKeyByteForByte) {
  const std::string sample = Sample();
  // The same boards as another list spells their numbers, with other texts.
  std::string other;
  for (std::size_t i = 0; i < 30; i += 3) {
    std::string entry = EntryOf(sample, i);
    const std::string phone(entry.data() + 1, static_cast<unsigned char>(entry[0]));
    std::string spelled = "(" + phone.substr(0, 1) + ") " + phone.substr(2, 3) + " " +
                          phone.substr(6, 3) + " " + phone.substr(10);
    other += EntryBytes({.phone = spelled, .system = "Renamed " + std::to_string(i)});
  }
  other += EntryBytes({.phone = "1-000-555-0000", .system = "Only here"});
  WriteFile(dir_ / "sample.bbs", sample);
  WriteFile(dir_ / "other.bbs", other);
  for (const std::string& memory : {std::string(""), std::string("3000")}) {
    const ProgramRun first =
        Vorn({"--unique", "-o", "first.bbs", "sample.bbs", "other.bbs"}, memory);
    ASSERT_EQ(first.exit_code, 0) << first.error;
    EXPECT_EQ(ReadFile(dir_ / "first.bbs"), sample + EntryOf(other, 10)) << memory;
    EXPECT_EQ(first.error, "vorn: 10 doubles by phone_digits dropped, the first of each kept\n");
    const ProgramRun last = Vorn(
        {"--unique", "--keep-last", "--show-doubles", "-o", "last.bbs", "sample.bbs", "other.bbs"},
        memory);
    ASSERT_EQ(last.exit_code, 0) << last.error;
    std::string expected;
    for (std::size_t i = 0; i < 30; ++i) {
      if (i % 3 != 0) expected += EntryOf(sample, i);
    }
    EXPECT_EQ(ReadFile(dir_ / "last.bbs"), expected + other) << memory;
    EXPECT_NE(last.error.find("vorn: sample.bbs: entry 1, a double of other.bbs's entry 1 "
                              "(phone_digits 7835559150), dropped: differs in phone, system, "
                              "sysop, description, software, first_recorded, last_edited, "
                              "added_by\n"),
              std::string::npos)
        << last.error;
    EXPECT_TRUE(NothingLeftInTmp());
  }
  // A key named: texts as stored, byte for byte.
  const ProgramRun by_system = Vorn({"--unique=system", "-o", "s.bbs", "sample.bbs", "other.bbs"});
  ASSERT_EQ(by_system.exit_code, 0) << by_system.error;
  EXPECT_EQ(ReadFile(dir_ / "s.bbs"), sample + other);
  // A text that fills the 32 bytes the sort looks at first is no double of a longer one
  // that begins with it; the same text again, in memory and spilled, is.
  const std::string a32 = EntryBytes({.added_by = std::string(32, 'A')});
  const std::string a33 = EntryBytes({.added_by = std::string(33, 'A')});
  WriteFile(dir_ / "long.bbs", a32 + a33 + a32 + a33);
  for (const char* memory : {"", "400"}) {
    ASSERT_EQ(Vorn({"-q", "--unique=added_by", "-o", "long-u.bbs", "long.bbs"}, memory).exit_code,
              0);
    EXPECT_EQ(ReadFile(dir_ / "long-u.bbs"), a32 + a33) << memory;
  }
  // Texts that hold zero bytes of their own look alike in the bytes the sort looks at
  // first, and are three keys, each with its doubles.
  const std::string ab = std::string("AB");
  const std::string ab0 = std::string("AB\0", 3);
  const std::string ab00 = std::string("AB\0\0", 4);
  std::string zeros;
  for (const char* phone : {"1", "2"}) {
    for (const std::string& system : {ab0, ab, ab00}) {
      // The second three edited later.
      zeros += EntryBytes({.phone = phone, .system = system, .last_date = phone[0] == '1' ? 5 : 9});
    }
  }
  WriteFile(dir_ / "zeros.bbs", zeros);
  for (const char* memory : {"", "400"}) {
    const ProgramRun run = Vorn({"--unique=system", "-o", "zeros-u.bbs", "zeros.bbs"}, memory);
    ASSERT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(ReadFile(dir_ / "zeros-u.bbs"), zeros.substr(0, 3 * kEntry)) << memory;
    EXPECT_EQ(run.error, "vorn: 3 doubles by system dropped, the first of each kept\n");
    ASSERT_EQ(
        Vorn({"-q", "--unique=system", "--keep-last", "-o", "zeros-l.bbs", "zeros.bbs"}, memory)
            .exit_code,
        0);
    EXPECT_EQ(ReadFile(dir_ / "zeros-l.bbs"), zeros.substr(3 * kEntry)) << memory;
    for (const std::string keep : {"newest", "oldest"}) {
      ASSERT_EQ(Vorn({"-q", "--unique=system", "--keep=" + keep, "-o", "zeros-e.bbs", "zeros.bbs"},
                     memory)
                    .exit_code,
                0);
      EXPECT_EQ(ReadFile(dir_ / "zeros-e.bbs"),
                keep == "newest" ? zeros.substr(3 * kEntry) : zeros.substr(0, 3 * kEntry))
          << keep << memory;
    }
  }
  // Texts of other formats go through the same way.
  ASSERT_EQ(Vorn({"-q", "-o", "sample.jsonl", "sample.bbs"}).exit_code, 0);
  ASSERT_EQ(Vorn({"--unique", "-o", "mixed.bbs", "sample.jsonl", "other.bbs"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "mixed.bbs"), sample + EntryOf(other, 10));
  // Keys that are none, and --keep-last without --unique: wrong_command_lines_test.cpp.
}

// The doubles told name their inputs as every message does: on one line, whatever a name
// holds.
TEST_F(Curator, DoublesToldNameTheirInputsOnOneLine) {
  const std::string sample = Sample();
  WriteFile(dir_ / "two\nlines.bbs", sample);
  WriteFile(dir_ / "sample.bbs", sample);
  const ProgramRun run =
      Vorn({"--unique", "--show-doubles", "-o", "u.bbs", "sample.bbs", "two\nlines.bbs"});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  EXPECT_NE(run.error.find("vorn: two\\nlines.bbs: entry 1, a double of sample.bbs's entry 1 "),
            std::string::npos)
      << run.error;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < run.error.size(); at = run.error.find('\n', at) + 1, ++lines) {
    EXPECT_EQ(run.error.compare(at, 6, "vorn: "), 0) << run.error.substr(at, 40);
  }
  EXPECT_EQ(lines, 31u);  // 30 doubles and the count
}

// -q keeps progress, warnings and what a job did off standard error; the doubles that
// --show-doubles asks for are told all the same, with their count, and nothing else is.
TEST_F(Curator, QuietStillTellsTheDoublesAskedFor) {
  // A loss CSV tells (bytes past a text), a text it guards, and one double.
  const std::string first = EntryBytes({.phone = "555-0100", .system = "=1+1", .filler = '\0'});
  WriteFile(dir_ / "list.bbs", first + EntryBytes({.phone = "555-0199"}) + first);
  const std::string doubled =
      "vorn: list.bbs: entry 3, a double of list.bbs's entry 1 (phone_digits 5550100), dropped: "
      "the same byte for byte\n"
      "vorn: 1 double by phone_digits dropped, the first of each kept\n";
  struct Case {
    std::vector<std::string> options;
    bool all_told;  // the warning and the guard's line too
    bool doubles_told;
  };
  const Case cases[] = {
      {{"--unique", "--show-doubles"}, true, true},
      {{"-q", "--unique", "--show-doubles"}, false, true},
      {{"--show-doubles", "--quiet", "--unique"}, false, true},
      {{"-q", "--unique"}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-t", "csv", "list.bbs"});
    const ProgramRun run = Vorn(arguments);
    const std::string what = ::testing::PrintToString(c.options);
    ASSERT_EQ(run.exit_code, 0) << what << run.error;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 3) << what;
    if (c.all_told) {
      EXPECT_NE(run.error.find(doubled), std::string::npos) << what << run.error;
      EXPECT_NE(run.error.find("CSV does not carry"), std::string::npos) << what << run.error;
      EXPECT_NE(run.error.find("apostrophe"), std::string::npos) << what << run.error;
    } else {
      EXPECT_EQ(run.error, c.doubles_told ? doubled : "") << what;
    }
  }
}

// A sort larger than its memory spills runs, merges them back in rounds, and gives the
// very order of a sort in memory: stable, texts byte by byte, dates as moments.
TEST_F(Curator, SortIsTheSameInMemoryAndSpilledAndStable) {
  std::string list;
  for (int i = 0; i < 4000; ++i) {
    list += EntryBytes({.phone = "555-" + std::to_string(1000 + (i * 7919) % 97),
                        .system = "S" + std::to_string(i),
                        .last_date = (i * 104729) % 1000 - 500});
  }
  WriteFile(dir_ / "big.bbs", list);
  for (const char* key : {"phone", "last_edited", "phone_digits,last_edited"}) {
    const ProgramRun in_memory = Vorn({"--sort", key, "-o", "a.bbs", "big.bbs"});
    ASSERT_EQ(in_memory.exit_code, 0) << in_memory.error;
    // 4000 entries in runs of about 15: over 250 runs, merged in two rounds.
    const ProgramRun spilled = Vorn({"--sort", key, "-o", "b.bbs", "big.bbs"}, "3000");
    ASSERT_EQ(spilled.exit_code, 0) << spilled.error;
    const std::string sorted = ReadFile(dir_ / "a.bbs");
    EXPECT_EQ(ReadFile(dir_ / "b.bbs"), sorted) << key;
    ASSERT_EQ(sorted.size(), list.size());
    // Each entry is one of the list's, and the order holds: by phone, stable by system's
    // number (which is the order they came in).
    if (std::string(key) == "phone") {
      for (std::size_t i = 1; i < 4000; ++i) {
        const std::string a = EntryOf(sorted, i - 1);
        const std::string b = EntryOf(sorted, i);
        ASSERT_LE(a.substr(1, 8), b.substr(1, 8)) << i;
        if (a.substr(1, 8) == b.substr(1, 8)) {
          ASSERT_LT(std::stoi(a.substr(23, static_cast<unsigned char>(a[21]) - 1)),
                    std::stoi(b.substr(23, static_cast<unsigned char>(b[21]) - 1)));
        }
      }
    }
    EXPECT_TRUE(NothingLeftInTmp()) << key;
  }
}

// Two editions of a list compared: what was removed, added and changed, field by field;
// the status 0 when they hold the same entries, 1 when they differ, as diff's.
TEST_F(Curator, DiffTellsWhatChangedBetweenTwoEditions) {
  const std::string sample = Sample();
  std::string edited;
  for (std::size_t i = 0; i < 30; ++i) {
    std::string entry = EntryOf(sample, i);
    if (i == 2) continue;  // removed
    if (i == 4) {
      entry.replace(22, 14, "Blue Heron    ");  // system: "Blue Heron BBS" no more
      entry[21] = 10;
    }
    edited += entry;
  }
  edited += EntryBytes({.phone = "1-555-555-0199", .system = "New Board"});
  WriteFile(dir_ / "old.bbs", sample);
  WriteFile(dir_ / "new.bbs", edited);
  // In memory; each list spilled whole before the next is read, then merged side by side.
  for (const char* memory : {"", "3000"}) {
    const ProgramRun run = Vorn({"--diff", "old.bbs", "new.bbs"}, memory);
    EXPECT_EQ(run.exit_code, 1) << run.error;
    EXPECT_EQ(run.output,
              "+ 1-555-555-0199 New Board (new.bbs entry 30)\n"
              "~ 1-870-555-4308 Blue Heron (old.bbs entry 5, new.bbs entry 4)\n"
              "    system: \"Blue Heron BBS\" -> \"Blue Heron\"\n"
              "- 1-936-555-4956 Quasar Station (old.bbs entry 3)\n"
              "1 removed, 1 added, 1 changed, 28 the same\n")
        << memory;
    EXPECT_TRUE(NothingLeftInTmp());
  }
  const ProgramRun json = Vorn({"--diff", "-t", "jsonl", "old.bbs", "new.bbs"});
  EXPECT_EQ(json.exit_code, 1);
  WriteFile(dir_ / "diff.jsonl", json.output);
  const std::string command =
      "python3 -c 'import json, sys\n"
      "d = [json.loads(l) for l in open(sys.argv[1])]\n"
      "assert [x[\"change\"] for x in d] == [\"added\", \"changed\", \"removed\"], d\n"
      "assert d[1][\"fields\"] == [\"system\"] and d[1][\"old\"][\"entry\"] == 5, d[1]\n"
      "assert d[1][\"new\"][\"value\"][\"system\"] == \"Blue Heron\", d[1]\n"
      "assert d[2][\"key\"] == \"9365554956\", d[2]\n' " +
      (dir_ / "diff.jsonl").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << json.output;
  // The same entries in another order, and in another format, are the same.
  ASSERT_EQ(Vorn({"--sort=system", "-t", "jsonl", "-o", "sorted.jsonl", "old.bbs"}).exit_code, 0);
  const ProgramRun same = Vorn({"--diff", "old.bbs", "sorted.jsonl"}, "3000");
  EXPECT_EQ(same.exit_code, 0) << same.output;
  EXPECT_EQ(same.output, "0 removed, 0 added, 0 changed, 30 the same\n");
  EXPECT_TRUE(NothingLeftInTmp());
}

// A machine that gives the program no thread (clone3 failing with EAGAIN) gets the same
// sort, made on the job's thread: runs spilled, runs in slices, a merge of many runs.
// A list larger than the memory of the search for doubles: the entries wait in the
// temporary file, the keys' prefixes are sorted in runs and searched in ranges, and what
// is kept is each key's first entry, byte for byte, in the order they came.
TEST_F(Curator, UniqueOfAListLargerThanItsMemoryKeepsTheFirstOfEachKey) {
  std::string list;
  std::string expected;
  std::vector<bool> seen(3000);
  for (int i = 0; i < 20000; ++i) {
    const int phone = i * 7 % 3000 + (i % 11 == 0 ? 0 : i % 3);
    const std::string entry =
        EntryBytes({.phone = "1-" + std::to_string(phone), .system = std::to_string(i)});
    list += entry;
    if (!seen[static_cast<std::size_t>(phone)]) expected += entry;
    seen[static_cast<std::size_t>(phone)] = true;
  }
  WriteFile(dir_ / "big.bbs", list);
  for (const char* memory : {"", "100000", "2000"}) {
    const ProgramRun run = Vorn({"--unique", "-o", "u.bbs", "big.bbs"}, memory);
    ASSERT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(ReadFile(dir_ / "u.bbs"), expected) << memory;
    EXPECT_EQ(run.error, "vorn: " + std::to_string(20000 - expected.size() / kEntry) +
                             " doubles by phone_digits dropped, the first of each kept\n");
    EXPECT_TRUE(NothingLeftInTmp());
  }
  // Many lists at once: the first ones are read again where they are, the later ones kept.
  std::vector<std::string> arguments = {"-q", "--unique", "-o", "many-u.bbs"};
  std::string many_expected;
  for (int i = 0; i < 80; ++i) {
    const std::string name = "part" + std::to_string(i) + ".bbs";
    const std::string mine = EntryBytes({.phone = "9-" + std::to_string(i)});
    const std::string shared = EntryBytes({.phone = "9-" + std::to_string(i / 2)});
    WriteFile(dir_ / name, mine + shared);  // the second a double of an earlier list's first
    many_expected += mine;
    arguments.push_back(name);
  }
  ASSERT_EQ(Vorn(arguments, "2000").exit_code, 0);
  EXPECT_TRUE(ReadFile(dir_ / "many-u.bbs") == many_expected);
  // Read from a pipe, and with the detail of each double, which is searched in one range
  // for the messages to follow the order of the key.
  RunOptions piped;
  piped.separate_error = true;
  piped.extra_environment = {"TMPDIR=" + tmp_.path().string(), "VORN_SORT_MEMORY=100000"};
  piped.input = list;
  const ProgramRun run =
      RunVorn(dir_.path(), {"--unique", "--show-doubles", "-f", "list", "-t", "list", "-"}, piped);
  ASSERT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(static_cast<std::size_t>(std::count(run.error.begin(), run.error.end(), '\n')),
            20000 - expected.size() / kEntry + 1);
}

// The keys seen are held while they fit, and past that sorted with those held so far:
// whenever that happens (never, after some hundred keys, after a few, at a key whose text
// holds a zero byte of its own), the same entries are kept as a plain model keeps, the
// first or the last of each key, every entry without one, in the order they came, through
// several inputs, a pipe among them, and then sorted.
TEST_F(Curator, UniqueKeepsTheSameEntriesWhereverItsKeysStopFittingInMemory) {
  struct Made {
    std::string bytes;
    std::string key;  // empty: none
  };
  std::vector<Made> entries;
  for (int i = 0; i < 3000; ++i) {
    const int board = i * 7919 % 600;
    EntryFields fields{.phone = "1-555-" + std::to_string(1000 + board),
                       .system = "Board " + std::to_string(board % 450),
                       .sysop = "Sysop " + std::to_string(i)};
    std::string key = fields.phone;
    if (i % 97 == 0) fields.phone = i % 2 == 0 ? "unlisted" : "";
    if (i % 89 == 50) fields.system = std::string("Zero\0Byte ", 10) + std::to_string(board % 7);
    entries.push_back({EntryBytes(fields), i % 97 == 0 ? "" : key});
  }
  const auto model = [&](const std::vector<Made>& in, bool last, bool by_system) {
    std::vector<bool> kept(in.size(), true);
    std::map<std::string, std::size_t> chosen;
    std::uint64_t doubles = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
      // By system: the text as stored, which every entry has.
      const std::string key = by_system ? in[i].bytes.substr(22, 30).substr(
                                              0, static_cast<unsigned char>(in[i].bytes[21]))
                                        : in[i].key;
      if (key.empty() && !by_system) continue;
      const auto [at, fresh] = chosen.try_emplace(key, i);
      if (fresh) continue;
      ++doubles;
      kept[last ? at->second : i] = false;
      if (last) at->second = i;
    }
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (kept[i]) out += in[i].bytes;
    }
    return std::pair{out, doubles};
  };
  // Three inputs: two files and, between them, a pipe.
  std::string first, piped, third;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    (i < 1200 ? first : i < 2000 ? piped : third) += entries[i].bytes;
  }
  WriteFile(dir_ / "first.bbs", first);
  WriteFile(dir_ / "third.bbs", third);
  for (const bool last : {false, true}) {
    for (const std::string key : {"--unique", "--unique=system"}) {
      const auto [expected, doubles] = model(entries, last, key != "--unique");
      for (const char* memory : {"", "40000", "2000"}) {
        std::vector<std::string> arguments = {key,     "-f",        "list", "-o",
                                              "u.bbs", "first.bbs", "-",    "third.bbs"};
        if (last) arguments.emplace_back("--keep-last");
        RunOptions options;
        options.separate_error = true;
        options.extra_environment = {"TMPDIR=" + tmp_.path().string()};
        if (*memory != '\0')
          options.extra_environment.push_back(std::string("VORN_SORT_MEMORY=") + memory);
        options.input = piped;
        const ProgramRun run = RunVorn(dir_.path(), arguments, options);
        ASSERT_EQ(run.exit_code, 0) << run.error;
        EXPECT_TRUE(ReadFile(dir_ / "u.bbs") == expected) << key << " " << last << " " << memory;
        EXPECT_EQ(run.error.substr(0, run.error.find(" doubles")),
                  "vorn: " + std::to_string(doubles))
            << key << " " << last << " " << memory;
        // And then sorted: the same entries in the order of the sort.
        arguments.emplace_back("--sort=sysop");
        arguments[4] = "s.bbs";
        const ProgramRun sorted = RunVorn(dir_.path(), arguments, options);
        ASSERT_EQ(sorted.exit_code, 0) << sorted.error;
        std::vector<std::string> kept_sorted;
        for (std::size_t at = 0; at < expected.size(); at += kEntry) {
          kept_sorted.push_back(expected.substr(at, kEntry));
        }
        std::stable_sort(kept_sorted.begin(), kept_sorted.end(),
                         [](const std::string& a, const std::string& b) {
                           const auto sysop = [](const std::string& e) {
                             return e.substr(53, static_cast<unsigned char>(e[52]));
                           };
                           return sysop(a) < sysop(b);
                         });
        std::string joined;
        for (const std::string& entry : kept_sorted) joined += entry;
        EXPECT_TRUE(ReadFile(dir_ / "s.bbs") == joined) << key << " " << last << " " << memory;
        EXPECT_TRUE(NothingLeftInTmp());
      }
    }
  }
}

// A list read by name is not copied for the search for doubles: its entries are read
// again where they are. One that changes meanwhile is refused, and nothing is written.
TEST_F(Curator, UniqueRefusesAListThatChangedWhileItWasRead) {
  std::string list;
  for (int i = 0; i < 20000; ++i) list += EntryBytes({.phone = std::to_string(i % 5000)});
  WriteFile(dir_ / "big.bbs", list);
  const fs::path fifo = dir_ / "fifo.bbs";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {"TMPDIR=" + tmp_.path().string()};
  VornProcess unique(dir_.path(), {"--unique", "-o", "out.bbs", "big.bbs", "fifo.bbs"}, options);
  {
    // The FIFO opens once the list has been read: the list is changed, then the FIFO ends.
    std::ofstream feed(fifo, std::ios::binary);
    std::ofstream(dir_ / "big.bbs", std::ios::binary | std::ios::app) << EntryBytes({});
    feed << EntryBytes({.phone = "1"});
  }
  const ProgramRun run = unique.Wait();
  EXPECT_EQ(run.exit_code, 57) << run.error;
  EXPECT_NE(run.error.find("big.bbs"), std::string::npos) << run.error;
  EXPECT_NE(run.error.find("it changed while it was read"), std::string::npos) << run.error;
  EXPECT_FALSE(fs::exists(dir_ / "out.bbs"));
  EXPECT_TRUE(NothingLeftInTmp());
  // Changed in place while its entries are read back, the first of them already written
  // (to a FIFO, where they cannot be taken back): the change is still told, at the next read.
  std::string longer;
  for (int i = 0; i < 60000; ++i) longer += EntryBytes({.phone = std::to_string(i % 20000)});
  WriteFile(dir_ / "long.bbs", longer);
  const fs::path out = dir_ / "out.fifo";
  ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
  VornProcess reading(dir_.path(), {"--unique", "-t", "list", "-o", "out.fifo", "long.bbs"},
                      options);
  std::ifstream written(out, std::ios::binary);
  std::string first(kEntry, '\0');
  ASSERT_TRUE(written.read(first.data(), static_cast<std::streamsize>(first.size())));
  {
    std::fstream list(dir_ / "long.bbs", std::ios::binary | std::ios::in | std::ios::out);
    list.seekp(-static_cast<std::streamoff>(kEntry), std::ios::end);
    list << EntryBytes({.phone = "1"});
  }
  const std::string rest((std::istreambuf_iterator<char>(written)), {});
  const ProgramRun changed = reading.Wait();
  EXPECT_EQ(changed.exit_code, 57) << changed.error;
  EXPECT_NE(changed.error.find("long.bbs"), std::string::npos) << changed.error;
  EXPECT_LT(first.size() + rest.size(), std::size_t{20000} * kEntry);
  EXPECT_TRUE(NothingLeftInTmp());
}

// What the new list's opening tells, and what it takes, comes after the old list is read,
// as with lists read in turn: a missing new list after the old one's warnings (in --strict
// the old one's damage first); standard input given twice read once, by the old list; two
// FIFOs written one after the other read in turn, not waited on at once.
TEST_F(Curator, DiffOpensTheNewListOnlyWhenTheOldOneIsRead) {
  std::string old_list;
  for (int i = 0; i < 3000; ++i) old_list += EntryBytes({.phone = std::to_string(i)});
  old_list[kEntry + 21] = static_cast<char>(200);  // a damaged system field in entry 2
  WriteFile(dir_ / "old.bbs", old_list);
  WriteFile(dir_ / "junk.bbs", std::string(500, '\xff'));
  const ProgramRun missing = Vorn({"--diff", "old.bbs", "missing.bbs"});
  EXPECT_EQ(missing.exit_code, 53) << missing.error;
  EXPECT_LT(missing.error.find("old.bbs: warning: entry 2"), missing.error.find("missing.bbs"))
      << missing.error;
  for (const char* other : {"missing.bbs", "junk.bbs"}) {
    const ProgramRun strict = Vorn({"--strict", "--diff", "old.bbs", other});
    EXPECT_EQ(strict.exit_code, 54) << strict.error;
    EXPECT_NE(strict.error.find("old.bbs"), std::string::npos) << strict.error;
    EXPECT_EQ(strict.error.find(other), std::string::npos) << strict.error;
  }
  RunOptions piped;
  piped.separate_error = true;
  piped.input = old_list;
  const ProgramRun twice = RunVorn(dir_.path(), {"--diff", "-", "-"}, piped);
  EXPECT_EQ(twice.exit_code, 1) << twice.error;
  EXPECT_NE(twice.output.find("3000 removed, 0 added, 0 changed, 0 the same"), std::string::npos)
      << twice.output;
  const fs::path old_fifo = dir_ / "old.fifo";
  const fs::path new_fifo = dir_ / "new.fifo";
  ASSERT_EQ(::mkfifo(old_fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(new_fifo.c_str(), 0600), 0);
  RunOptions fifos;
  fifos.separate_error = true;
  VornProcess diff(dir_.path(), {"--diff", "-f", "list", "old.fifo", "new.fifo"}, fifos);
  std::ofstream(old_fifo, std::ios::binary) << old_list;
  std::ofstream(new_fifo, std::ios::binary) << old_list;
  const ProgramRun in_turn = diff.Wait();
  EXPECT_EQ(in_turn.exit_code, 0) << in_turn.error;
  EXPECT_NE(in_turn.output.find("0 removed, 0 added, 0 changed, 3000 the same"), std::string::npos)
      << in_turn.output;
}

// Two lists read at once, each on a thread of its own: what reading them tells comes as
// when they are read in turn, all of the old list's first; in --strict the old list's
// damage is the failure, and the new list's reading stops.
TEST_F(Curator, DiffTellsTheOldListsWarningsBeforeTheNewOnes) {
  std::string old_list;
  std::string new_list;
  for (int i = 0; i < 20000; ++i) {
    old_list += EntryBytes({.phone = std::to_string(i)});
    new_list += EntryBytes({.phone = std::to_string(i)});
  }
  // Damaged fields (a length byte past its area) in both, early in the new list and late
  // in the old one: read at once, the new list's would come first.
  old_list[kEntry * 19990 + 52] = static_cast<char>(200);
  new_list[kEntry * 3 + 52] = static_cast<char>(200);
  new_list[kEntry * 4 + 52] = static_cast<char>(200);
  WriteFile(dir_ / "old.bbs", old_list);
  WriteFile(dir_ / "new.bbs", new_list);
  const ProgramRun run = Vorn({"--diff", "old.bbs", "new.bbs"});
  EXPECT_EQ(run.exit_code, 1) << run.error;
  const std::size_t old_warning = run.error.find("old.bbs: warning: entry 19991");
  const std::size_t new_warning = run.error.find("new.bbs: warning: entry 4");
  ASSERT_NE(old_warning, std::string::npos) << run.error;
  ASSERT_NE(new_warning, std::string::npos) << run.error;
  EXPECT_LT(old_warning, new_warning) << run.error;
  const ProgramRun strict = Vorn({"--strict", "--diff", "old.bbs", "new.bbs"});
  EXPECT_EQ(strict.exit_code, 54) << strict.error;
  EXPECT_NE(strict.error.find("old.bbs"), std::string::npos) << strict.error;
  EXPECT_EQ(strict.error.find("new.bbs"), std::string::npos) << strict.error;
  EXPECT_EQ(strict.output, "");
  EXPECT_TRUE(NothingLeftInTmp());
}

TEST_F(Curator, ASortWithoutThreadsIsTheSameSort) {
  std::string list;
  for (int i = 0; i < 20000; ++i) list += EntryBytes({.phone = std::to_string(i * 7 % 20000)});
  WriteFile(dir_ / "big.bbs", list);
  for (const char* memory : {"100000", "4200000"}) {
    const ProgramRun threads = Vorn({"-q", "--sort=phone", "-o", "a.bbs", "big.bbs"}, memory);
    ASSERT_EQ(threads.exit_code, 0) << threads.error;
    RunOptions none;
    none.separate_error = true;
    none.extra_environment = {"TMPDIR=" + tmp_.path().string(),
                              std::string("VORN_SORT_MEMORY=") + memory};
    none.prefix = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=clone3:error=EAGAIN"};
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      none.extra_environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    }
    const ProgramRun alone =
        RunVorn(dir_.path(), {"-q", "--sort=phone", "-o", "b.bbs", "big.bbs"}, none);
    ASSERT_EQ(alone.exit_code, 0) << memory << alone.error;
    EXPECT_EQ(ReadFile(dir_ / "b.bbs"), ReadFile(dir_ / "a.bbs")) << memory;
    ASSERT_EQ(Vorn({"-q", "--unique", "-o", "c.bbs", "big.bbs"}, memory).exit_code, 0);
    const ProgramRun unique_alone =
        RunVorn(dir_.path(), {"-q", "--unique", "-o", "d.bbs", "big.bbs"}, none);
    ASSERT_EQ(unique_alone.exit_code, 0) << memory << unique_alone.error;
    EXPECT_EQ(ReadFile(dir_ / "d.bbs"), ReadFile(dir_ / "c.bbs")) << memory;
    // A diff of the list against an edition of it (a hundred entries removed, one changed):
    // no thread to look at both beside the reading, nor to merge places side by side.
    std::string edition = list.substr(0, kEntry * 5000) + list.substr(kEntry * 5100);
    edition[kEntry * 7000 + 30] = 'x';
    WriteFile(dir_ / "edition.bbs", edition);
    const ProgramRun diff = Vorn({"--diff", "big.bbs", "edition.bbs"}, memory);
    ASSERT_EQ(diff.exit_code, 1) << diff.error;
    EXPECT_NE(diff.output.find("100 removed, 0 added, 1 changed"), std::string::npos)
        << diff.output;
    const ProgramRun diff_alone = RunVorn(dir_.path(), {"--diff", "big.bbs", "edition.bbs"}, none);
    EXPECT_EQ(diff_alone.exit_code, 1) << memory << diff_alone.error;
    EXPECT_EQ(diff_alone.output, diff.output) << memory;
    EXPECT_TRUE(NothingLeftInTmp());
  }
}

// The runs spilled are in a file unlinked as soon as it is open: a full disk or a signal
// during the sort leaves nothing behind, and the run reports the failure.
TEST_F(Curator, AFailedOrInterruptedSortLeavesNothingBehind) {
  std::string list;
  for (int i = 0; i < 20000; ++i) list += EntryBytes({.phone = std::to_string(i * 7 % 20000)});
  WriteFile(dir_ / "big.bbs", list);
  // The spill's writes are its own (pwrite, at their places): the first of them fails.
  RunOptions full;
  full.separate_error = true;
  full.extra_environment = {"TMPDIR=" + tmp_.path().string(), "VORN_SORT_MEMORY=100000"};
  full.prefix = {
      "strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=pwrite64:error=ENOSPC:when=1"};
  // The leak checker cannot stop the sort's threads under ptrace.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    full.extra_environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
  }
  const ProgramRun run =
      RunVorn(dir_.path(), {"-q", "--sort=phone", "-o", "out.bbs", "big.bbs"}, full);
  EXPECT_EQ(run.exit_code, 61) << run.error;
  EXPECT_NE(run.error.find("the temporary file in " + tmp_.path().string()), std::string::npos)
      << run.error;
  EXPECT_FALSE(fs::exists(dir_ / "out.bbs"));
  EXPECT_TRUE(NothingLeftInTmp());
  // The search for doubles keeps the entries of a list that cannot be read again (from a
  // pipe) in a temporary file of its own, written in order by a thread of its own: the
  // first write of it fails. strace counts each thread's calls apart, and so fails the
  // message's write too: its log shows the journal written and the output never.
  // Not under AddressSanitizer: it tells memory it may read by writes to a pipe of its own,
  // which the injection fails too.
  if (std::getenv("ASAN_OPTIONS") == nullptr) {
    const fs::path log = dir_ / "strace.log";
    RunOptions journal_full = full;
    journal_full.prefix = {
        "strace",      "-f", "-qq",        "-y", "-e",
        "trace=write", "-o", log.string(), "-e", "inject=write:error=ENOSPC:when=1"};
    journal_full.input = list;
    const ProgramRun unique =
        RunVorn(dir_.path(), {"-q", "--unique", "-f", "list", "-o", "out.bbs", "-"}, journal_full);
    EXPECT_EQ(unique.exit_code, 61) << unique.error;
    const std::string traced = ReadFile(log);
    EXPECT_NE(traced.find(tmp_.path().string() + "/"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("out.bbs"), std::string::npos) << traced;
    fs::remove(log);
    EXPECT_FALSE(fs::exists(dir_ / "out.bbs"));
    EXPECT_TRUE(NothingLeftInTmp());
  }
  // A sort stopped while it reads: its input a FIFO that has given it a megabyte (so many
  // runs were spilled) and holds the rest back.
  const fs::path fifo = dir_ / "fifo.bbs";
  for (const int signal_number : {SIGTERM, SIGINT, SIGKILL}) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RunOptions held;
    held.extra_environment = {"TMPDIR=" + tmp_.path().string(), "VORN_SORT_MEMORY=2000"};
    VornProcess sort(dir_.path(), {"-q", "--sort=phone", "-o", "out.bbs", "fifo.bbs"}, held);
    {
      std::ofstream feed(fifo, std::ios::binary);
      feed.write(list.data(), 1'000'000);
      feed.flush();  // returns once the sort has taken nearly all of it
      EXPECT_TRUE(NothingLeftInTmp()) << "while it runs";
      ::kill(sort.pid(), signal_number);
      EXPECT_EQ(sort.Wait().exit_code, 128 + signal_number);
    }
    EXPECT_TRUE(NothingLeftInTmp()) << signal_number;
    EXPECT_FALSE(fs::exists(dir_ / "out.bbs")) << signal_number;
    fs::remove(fifo);
  }
}

}  // namespace
}  // namespace vorn::testing
