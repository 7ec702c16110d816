// What the curator's keys and pairing promise, run as a user runs them: the phone key as the
// documents state it (one board however its number is written, none of a phone without a
// digit), doubles that name the entry kept, --diff pairing like with like and comparing
// texts alone, and lists that change while they are read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

std::string Board(const std::string& phone, const std::string& system,
                  const std::string& sysop = "Op") {
  return EntryBytes({.phone = phone, .system = system, .sysop = sysop});
}

std::string Joined(const std::vector<std::string>& entries) {
  std::string list;
  for (const std::string& entry : entries) list += entry;
  return list;
}

// Whether some process holds `file` open, looked for until it does, for a few seconds.
bool OpenedByAProcess(const fs::path& file) {
  const fs::path wanted = fs::canonical(file);
  // Processes come and go meanwhile: every step names its error rather than throws.
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::error_code error;
    for (fs::directory_iterator process("/proc", error), end; !error && process != end;
         process.increment(error)) {
      std::error_code fd_error;
      for (fs::directory_iterator fd(process->path() / "fd", fd_error); !fd_error && fd != end;
           fd.increment(fd_error)) {
        std::error_code link_error;
        if (fs::read_symlink(fd->path(), link_error) == wanted) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class CuratorKeys : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments, const std::string& sort_memory = "",
                  const std::optional<std::string>& input = std::nullopt) {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC", "TMPDIR=" + tmp_.path().string()};
    if (!sort_memory.empty()) {
      options.extra_environment.push_back("VORN_SORT_MEMORY=" + sort_memory);
    }
    options.input = input;
    return RunVorn(dir_.path(), arguments, options);
  }

  TempDir dir_;
  TempDir tmp_;
};

// One board however its number is written; the boards whose phones dial nothing are
// doubles of none, and the message counts them; a sort puts them first, as empty keys.
TEST_F(CuratorKeys, UniqueKnowsABoardByTheNumberItsPhoneDials) {
  struct Phone {
    const char* phone;
    bool kept;
  };
  const std::vector<Phone> phones = {
      {"1-372-555-5423", true},
      {"(372) 555 5423", false},
      {"1 (372) 555-5423", false},
      {"+1 372 555 5423", false},
      {"1.372.555.5423", false},
      {"1-800-BBS-HOME", true},
      {"1-800-227-4663", false},
      {"1-800-FUN-CALL", true},
      {"", true},
      {"unlisted", true},
      {"", true},
      {"telnet host", true},
  };
  std::string list;
  std::string kept;
  std::string keyless_first;
  std::string keyed;
  for (const Phone& phone : phones) {
    // The boards without a number all alike byte for byte but for their phones' texts.
    const std::string entry = Board(phone.phone, "Board");
    list += entry;
    if (!phone.kept) continue;
    kept += entry;
    const bool dials = std::string(phone.phone).find_first_of("0123456789") != std::string::npos;
    (dials ? keyed : keyless_first) += entry;
  }
  WriteFile(dir_ / "boards.bbs", list);
  // By keyed places (in memory and spilled), and by sorting the entries (a key of more than
  // a prefix holds).
  for (const char* memory : {"", "2000"}) {
    for (const char* key : {"--unique", "--unique=phone_digits,added_by"}) {
      const ProgramRun run = Vorn({key, "-o", "u.bbs", "boards.bbs"}, memory);
      ASSERT_EQ(run.exit_code, 0) << run.error;
      EXPECT_EQ(ReadFile(dir_ / "u.bbs"), kept) << key << " " << memory;
      const std::string name =
          std::string(key) == "--unique" ? "phone_digits" : "phone_digits,added_by";
      std::string expected = "vorn: 5 doubles by ";
      expected.append(name).append(" dropped, the first of each kept; 4 entries have no ");
      expected.append(name).append(" and are kept\n");
      EXPECT_EQ(run.error, expected) << key << " " << memory;
    }
  }
  const ProgramRun sorted =
      Vorn({"-q", "--unique", "--sort=phone_digits", "-o", "s.bbs", "boards.bbs"});
  ASSERT_EQ(sorted.exit_code, 0) << sorted.error;
  // 372..., 800-227..., 800-386... after the four without a number, in the order they came.
  EXPECT_EQ(ReadFile(dir_ / "s.bbs"), keyless_first + keyed);
  // Byte for byte alike, two entries without a number are still no doubles.
  WriteFile(dir_ / "twice.bbs", Board("", "Same") + Board("", "Same"));
  const ProgramRun twice = Vorn({"--unique", "-t", "list", "-o", "t.bbs", "twice.bbs"});
  EXPECT_EQ(twice.error,
            "vorn: 0 doubles by phone_digits dropped, the first of each kept; 2 entries have no "
            "phone_digits and are kept\n");
  EXPECT_EQ(ReadFile(dir_ / "t.bbs").size(), 2 * kEntry);
}

// Of doubles told, the entry doubled is the one kept: with --keep-last the last of its key,
// never one that is dropped itself.
TEST_F(CuratorKeys, KeepLastNamesTheEntryKept) {
  WriteFile(dir_ / "a.bbs", Board("555-0100", "First") + Board("555-0100", "Second"));
  WriteFile(dir_ / "b.bbs", Board("555 0100", "Third") + Board("555-0199", "Other"));
  for (const char* memory : {"", "2000"}) {
    for (const char* key : {"--unique", "--unique=phone_digits,added_by"}) {
      const ProgramRun run =
          Vorn({key, "--keep-last", "--show-doubles", "-o", "u.bbs", "a.bbs", "b.bbs"}, memory);
      ASSERT_EQ(run.exit_code, 0) << run.error;
      EXPECT_EQ(ReadFile(dir_ / "u.bbs"), ReadFile(dir_ / "b.bbs"));
      for (const char* dropped : {"a.bbs: entry 1", "a.bbs: entry 2"}) {
        EXPECT_NE(
            run.error.find(std::string("vorn: ") + dropped + ", a double of b.bbs's entry 1 ("),
            std::string::npos)
            << key << " " << memory << ": " << run.error;
      }
      EXPECT_EQ(run.error.find("a double of a.bbs"), std::string::npos) << run.error;
    }
  }
}

// The state a named list is read against is the one it had when it was opened: a change
// made while recognition reads its first bytes (held up here) is one the list's second
// reading finds, not one taken for the list itself.
TEST_F(CuratorKeys, UniqueFindsAChangeMadeWhileTheListsFirstBytesAreRead) {
  std::string list;
  for (int i = 0; i < 20000; ++i) list += Board("555-" + std::to_string(i % 5000), "B");
  WriteFile(dir_ / "big.bbs", list);
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {"TMPDIR=" + tmp_.path().string()};
  // The first read of the list waits 0.8 s; the leak checker cannot stop the threads under
  // ptrace.
  options.prefix = {"strace",
                    "-f",
                    "-qq",
                    "-o",
                    "/dev/null",
                    "-P",
                    (dir_ / "big.bbs").string(),
                    "-e",
                    "inject=read:delay_enter=800000:when=1"};
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    options.extra_environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
  }
  VornProcess unique(dir_.path(), {"--unique", "-o", "out.bbs", "big.bbs"}, options);
  // Changed once the program has it open (and has looked at it), while its read waits.
  ASSERT_TRUE(OpenedByAProcess(dir_ / "big.bbs"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    std::fstream file(dir_ / "big.bbs", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(kEntry * 3 + 1);
    file << '9';
  }
  const ProgramRun run = unique.Wait();
  EXPECT_EQ(run.exit_code, 57) << run.error;
  EXPECT_NE(run.error.find("big.bbs: Device I/O Error. (it changed while it was read)"),
            std::string::npos)
      << run.error;
  EXPECT_FALSE(fs::exists(dir_ / "out.bbs"));
}

// Of one key, entries the same in both lists are the same whatever their order, the rest
// paired by the most fields alike; whatever way the lists come (named: their places
// compared; piped, or in JSON Lines: their entries sorted), the same report.
TEST_F(CuratorKeys, DiffPairsTheEntriesOfOneKeyLikeWithLike) {
  const std::string a = Board("1-372-555-5423", "Aurora");
  const std::string b = Board("1-372-555-5423", "Blue Heron");
  const std::string c = Board("(372) 555 5423", "Cedar");
  const std::string none = Board("unlisted", "Nameless");
  struct Case {
    const char* what;
    std::vector<std::string> old_list;
    std::vector<std::string> new_list;
    std::string report;
    int status;
  };
  const std::vector<Case> cases = {
      {"the same entries of one key in another order",
       {a, b, c},
       {c, a, b},
       "0 removed, 0 added, 0 changed, 3 the same\n",
       0},
      {"two of three gone",
       {a, b, c},
       {c},
       "- 1-372-555-5423 Aurora (old.bbs entry 1)\n"
       "- 1-372-555-5423 Blue Heron (old.bbs entry 2)\n"
       "1 key that differs stands more than once in a list: its entries paired like with like\n"
       "2 removed, 0 added, 0 changed, 1 the same\n",
       1},
      {"two edited and swapped",
       {a, b},
       {Board("1-372-555-5423", "Blue Heron", "New"), Board("1-372-555-5423", "Aurora", "New")},
       "~ 1-372-555-5423 Aurora (old.bbs entry 1, new.bbs entry 2)\n"
       "    sysop: \"Op\" -> \"New\"\n"
       "~ 1-372-555-5423 Blue Heron (old.bbs entry 2, new.bbs entry 1)\n"
       "    sysop: \"Op\" -> \"New\"\n"
       "1 key that differs stands more than once in a list: its entries paired like with like\n"
       "0 removed, 0 added, 2 changed, 0 the same\n",
       1},
      {"an entry without a key, in another order",
       {none, a},
       {a, none},
       "0 removed, 0 added, 0 changed, 2 the same\n",
       0},
      // An empty phone or system is named, so that each word of the line stands alone.
      {"an empty phone, an empty system",
       {Board("", "K", "Op")},
       {Board("1-372-555-5423", "", "Op")},
       "- (no phone) K (old.bbs entry 1) (phone_digits: none)\n"
       "+ 1-372-555-5423 (no system) (new.bbs entry 1)\n"
       "1 removed, 1 added, 0 changed, 0 the same\n",
       1},
      {"an entry without a key, edited", {none}, {Board("unlisted", "Nameless", "New")}, "", 1},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "old.bbs", Joined(c.old_list));
    WriteFile(dir_ / "new.bbs", Joined(c.new_list));
    ASSERT_EQ(Vorn({"-q", "-o", "new.jsonl", "new.bbs"}).exit_code, 0);
    const ProgramRun named = Vorn({"--diff", "old.bbs", "new.bbs"});
    EXPECT_EQ(named.exit_code, c.status) << c.what << ": " << named.error;
    if (!c.report.empty()) {
      EXPECT_EQ(named.output, c.report) << c.what;
    }
    for (const std::vector<std::string>& other :
         {std::vector<std::string>{"--diff", "-f", "list", "-", "new.bbs"},
          std::vector<std::string>{"--diff", "old.bbs", "new.jsonl"}}) {
      const ProgramRun run = Vorn(other, "", Joined(c.old_list));
      EXPECT_EQ(run.exit_code, c.status) << c.what << " " << other[1];
      std::string expected = named.output;
      if (other[1] == "-f") {
        for (std::size_t at; (at = expected.find("old.bbs entry")) != std::string::npos;) {
          expected.replace(at, 7, "standard input");
        }
      } else {
        for (std::size_t at; (at = expected.find("new.bbs entry")) != std::string::npos;) {
          expected.replace(at, 7, "new.jsonl");
        }
      }
      EXPECT_EQ(run.output, expected) << c.what << " " << other[1];
    }
  }
  // An entry without a key says so; in JSON Lines its key is null.
  const ProgramRun keyless = Vorn({"--diff", "old.bbs", "new.bbs"});
  EXPECT_EQ(keyless.output, keyless.output.find("+ unlisted") < keyless.output.find("- unlisted")
                                ? "+ unlisted Nameless (new.bbs entry 1) (phone_digits: none)\n"
                                  "- unlisted Nameless (old.bbs entry 1) (phone_digits: none)\n"
                                  "1 removed, 1 added, 0 changed, 0 the same\n"
                                : "- unlisted Nameless (old.bbs entry 1) (phone_digits: none)\n"
                                  "+ unlisted Nameless (new.bbs entry 1) (phone_digits: none)\n"
                                  "1 removed, 1 added, 0 changed, 0 the same\n");
  const ProgramRun json = Vorn({"--diff", "-t", "jsonl", "old.bbs", "new.bbs"});
  EXPECT_NE(json.output.find(R"({"change":"removed","key":null,"old":{"input":"old.bbs")"),
            std::string::npos)
      << json.output;
}

// Many entries of one key, every tenth edited, in the same order: each edition paired with
// its own entry at any size, whichever way the lists are compared (named: by their places;
// piped: sorted; in little memory: the sorts spilled), and nothing removed or added.
TEST_F(CuratorKeys, DiffPairsEachEntryOfAKeyOfManyWithItsOwnEdition) {
  for (const std::size_t entries : {std::size_t{127}, std::size_t{128}, std::size_t{200000}}) {
    std::string old_list;
    std::string new_list;
    std::size_t edited = 0;
    for (std::size_t i = 0; i < entries; ++i) {
      const EntryFields fields{.phone = "1-372-555-5423",
                               .system = "Board " + std::to_string(i),
                               .description = "Files"};
      old_list += EntryBytes(fields);
      EntryFields edition = fields;
      if (i % 10 == 0) {
        edition.description = "Files and doors";
        ++edited;
      }
      new_list += EntryBytes(edition);
    }
    WriteFile(dir_ / "old.bbs", old_list);
    WriteFile(dir_ / "new.bbs", new_list);
    const std::string counts = "0 removed, 0 added, " + std::to_string(edited) + " changed, " +
                               std::to_string(entries - edited) + " the same\n";
    struct Way {
      std::vector<std::string> arguments;
      std::string sort_memory;
      std::optional<std::string> input;
    };
    const std::vector<Way> ways = {
        {{"--diff", "old.bbs", "new.bbs"}, "", std::nullopt},
        {{"--diff", "-f", "list", "-", "new.bbs"}, "", old_list},
        {{"--diff", "-f", "list", "-", "new.bbs"}, "200000", old_list},
    };
    for (const Way& way : ways) {
      const ProgramRun run = Vorn(way.arguments, way.sort_memory, way.input);
      const std::string what = std::to_string(entries) + " entries, " + way.arguments[1] + " " +
                               (way.sort_memory.empty() ? "" : "in little memory");
      EXPECT_EQ(run.exit_code, 1) << what << ": " << run.error;
      ASSERT_GE(run.output.size(), counts.size()) << what;
      EXPECT_EQ(run.output.substr(run.output.size() - counts.size()), counts) << what;
      // Each change names the same entry of both lists.
      const std::string report = "\n" + run.output;
      std::size_t changes = 0;
      std::size_t own = 0;
      for (std::size_t at = 0; (at = report.find("\n~ ", at)) != std::string::npos; ++at) {
        ++changes;
        const std::size_t open = report.find('(', at);
        const std::size_t old_number = report.find("entry ", open) + 6;
        const std::size_t new_number = report.find("new.bbs entry ", open) + 14;
        const std::size_t old_end = report.find(',', old_number);
        const std::size_t new_end = report.find(')', new_number);
        if (report.substr(old_number, old_end - old_number) ==
            report.substr(new_number, new_end - new_number)) {
          ++own;
        }
      }
      EXPECT_EQ(changes, edited) << what;
      EXPECT_EQ(own, changes) << what;
    }
  }
}

// A list against its own CSV round trip: by bytes, every text whose area held more than the
// text differs; with --texts, only the edits made in the CSV (not the blank that ends
// entry 6's system, which no import keeps).
TEST_F(CuratorKeys, DiffTextsComparesWhatAReaderSees) {
  WriteFile(dir_ / "sample.bbs", ReadFile(VORN_EXAMPLES_DIR "/sample.bbs"));
  ASSERT_EQ(Vorn({"-q", "-o", "sample.csv", "sample.bbs"}).exit_code, 0);
  ASSERT_EQ(Vorn({"-q", "-o", "back.bbs", "sample.csv"}).exit_code, 0);
  const ProgramRun bytes = Vorn({"--diff", "sample.bbs", "back.bbs"});
  EXPECT_EQ(bytes.exit_code, 1);
  EXPECT_NE(bytes.output.find("the same text, another length byte or area beyond it"),
            std::string::npos)
      << bytes.output;
  const ProgramRun texts = Vorn({"--diff", "--texts", "sample.bbs", "back.bbs"});
  EXPECT_EQ(texts.exit_code, 0) << texts.output << texts.error;
  EXPECT_EQ(texts.output, "0 removed, 0 added, 0 changed, 30 the same\n");
  // An edit made in the CSV is all that is told.
  std::string csv = ReadFile(dir_ / "sample.csv");
  const std::size_t at = csv.find("Blue Heron BBS");
  ASSERT_NE(at, std::string::npos);
  csv.replace(at, 14, "Blue Heron");
  WriteFile(dir_ / "edited.csv", csv);
  const ProgramRun edited = Vorn({"--diff", "--texts", "sample.bbs", "edited.csv"});
  EXPECT_EQ(edited.exit_code, 1);
  EXPECT_EQ(edited.output,
            "~ 1-870-555-4308 Blue Heron (sample.bbs entry 5, edited.csv entry 5)\n"
            "    system: \"Blue Heron BBS\" -> \"Blue Heron\"\n"
            "0 removed, 0 added, 1 changed, 29 the same\n");
  const ProgramRun alone = Vorn({"--texts", "-t", "csv", "sample.bbs"});
  EXPECT_EQ(alone.exit_code, 2);
  EXPECT_NE(alone.error.find("--texts goes with --diff"), std::string::npos) << alone.error;
  EXPECT_EQ(alone.output, "");
}

// What --diff tells of lists it reads again is told only once every read is done and the
// lists are known as they were: a change made as soon as the report begins to come (its
// reader holding it back) finds it whole, or it tells nothing and ends 57, never a part.
TEST_F(CuratorKeys, DiffOfAListChangedWhileReadTellsAllOrNothing) {
  std::string old_list;
  std::string new_list;
  for (int i = 0; i < 200000; ++i) {
    const std::string phone = "1-555-" + std::to_string(100000 + i);
    old_list += Board(phone, "Board " + std::to_string(i));
    new_list += Board(phone, "Board " + std::to_string(i), i % 5 == 0 ? "Edited" : "Op");
  }
  WriteFile(dir_ / "old.bbs", old_list);
  WriteFile(dir_ / "new.bbs", new_list);
  const fs::path fifo = dir_ / "report.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunOptions options;
  options.separate_error = true;
  options.extra_environment = {"TMPDIR=" + tmp_.path().string()};
  options.prefix = {"sh", "-c", R"(exec "$0" "$@" > report.fifo)"};
  VornProcess diff(dir_.path(), {"--diff", "old.bbs", "new.bbs"}, options);
  std::ifstream report(fifo, std::ios::binary);
  std::string told(1, '\0');
  const bool began = static_cast<bool>(report.read(told.data(), 1));
  {
    std::fstream file(dir_ / "new.bbs", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(kEntry * 7 + 60);
    file << 'Z';
  }
  if (!began) told.clear();
  told.append(std::istreambuf_iterator<char>(report), {});
  const ProgramRun run = diff.Wait();
  if (run.exit_code == 57) {
    EXPECT_EQ(told, "") << "a part of the report told of a list that changed";
  } else {
    EXPECT_EQ(run.exit_code, 1) << run.error;
    const std::string counts = "\n0 removed, 0 added, 40000 changed, 160000 the same\n";
    EXPECT_EQ(told.substr(told.size() - std::min(told.size(), counts.size())), counts);
  }
}

}  // namespace
}  // namespace vorn::testing
