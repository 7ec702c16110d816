// Which of doubles --unique keeps (--keep=first, last, newest, oldest) and what it tells of
// each double dropped, run as a user runs them: every way the curator finds doubles (the
// keys held in memory, past them sorted, a key wider than a prefix, the doubles told of) gives
// the very entries a model of the rule gives, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

constexpr std::size_t kEntry = 173;

class CuratorKeep : public ::testing::Test {
 protected:
  ProgramRun Vorn(const std::vector<std::string>& arguments, const std::string& sort_memory = "") {
    RunOptions options;
    options.separate_error = true;
    options.extra_environment = {"TZ=UTC", "TMPDIR=" + tmp_.path().string()};
    if (!sort_memory.empty()) {
      options.extra_environment.push_back("VORN_SORT_MEMORY=" + sort_memory);
    }
    return RunVorn(dir_.path(), arguments, options);
  }

  TempDir dir_;
  TempDir tmp_;
};

struct Board {
  int key;  // -1: a phone that dials nothing
  std::int32_t edited;
  std::string bytes;
};

// 600 entries of 60 keys (more than the keys a small memory holds), edited at one of a few
// moments, so that of one key some are edited at the same moment; a few dial no number.
std::vector<Board> Boards() {
  std::vector<Board> boards;
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245U + 12345U;
    return seed >> 16;
  };
  for (int i = 0; i < 600; ++i) {
    const int key = i % 97 == 5 ? -1 : static_cast<int>(next() % 60);
    const auto edited = static_cast<std::int32_t>(600000000 + 86400 * (next() % 7));
    const std::string phone = key < 0 ? "none" : "1-372-555-" + std::to_string(1000 + key);
    boards.push_back({key, edited,
                      EntryBytes({.phone = phone,
                                  .system = "Board " + std::to_string(i),
                                  .last_date = edited,
                                  .added_by = "Editor"})});
  }
  return boards;
}

// The entries the rule keeps, in the order they came.
std::string Kept(const std::vector<Board>& boards, const std::string& keep) {
  std::map<int, std::size_t> chosen;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const Board& board = boards[i];
    if (board.key < 0) continue;
    const auto held = chosen.find(board.key);
    if (held == chosen.end()) {
      chosen[board.key] = i;
      continue;
    }
    const std::int32_t before = boards[held->second].edited;
    if ((keep == "last") || (keep == "newest" && board.edited > before) ||
        (keep == "oldest" && board.edited < before)) {
      held->second = i;
    }
  }
  std::vector<bool> kept(boards.size(), false);
  for (const auto& [key, at] : chosen) kept[at] = true;
  std::string list;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    if (boards[i].key < 0 || kept[i]) list += boards[i].bytes;
  }
  return list;
}

// Every way of finding doubles keeps what the model keeps: the keys held, and past a small
// memory sorted (the keys' places, or the entries themselves); a key wider than a prefix;
// each double told of. Two inputs, so that the input and the number run on.
TEST_F(CuratorKeep, EveryWayOfFindingDoublesKeepsWhatItsRuleSays) {
  const std::vector<Board> boards = Boards();
  std::string first_half;
  std::string second_half;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    (i < boards.size() / 2 ? first_half : second_half) += boards[i].bytes;
  }
  WriteFile(dir_ / "a.bbs", first_half);
  WriteFile(dir_ / "b.bbs", second_half);
  for (const std::string keep : {"first", "last", "newest", "oldest"}) {
    const std::string expected = Kept(boards, keep);
    const std::size_t dropped = (boards.size() * kEntry - expected.size()) / kEntry;
    for (const std::string memory : {"", "3000"}) {
      for (const std::string key : {"--unique", "--unique=phone_digits,added_by"}) {
        for (const bool told : {false, true}) {
          std::vector<std::string> arguments = {key,     "--keep=" + keep, "-o",
                                                "u.bbs", "a.bbs",          "b.bbs"};
          if (told) arguments.emplace_back("--show-doubles");
          const ProgramRun run = Vorn(arguments, memory);
          std::string context = keep;
          context.append(" ").append(key).append(" ").append(memory).append(told ? " told" : "");
          ASSERT_EQ(run.exit_code, 0) << run.error << context;
          EXPECT_EQ(ReadFile(dir_ / "u.bbs"), expected) << context;
          const std::string name = key == "--unique" ? "phone_digits" : "phone_digits,added_by";
          std::string count = std::to_string(dropped);
          count.append(" doubles by ").append(name).append(" dropped, the ").append(keep);
          count.append(" of each kept; 7 entries have no ").append(name).append(" and are kept\n");
          EXPECT_TRUE(run.error.ends_with(count)) << run.error << context;
          if (told) {
            // A line for each double, and the count.
            std::size_t lines = 0;
            for (const char c : run.error) lines += c == '\n' ? 1 : 0;
            EXPECT_EQ(lines, dropped + 1) << context;
          }
        }
      }
    }
  }
}

// --keep-last is --keep=last; the kept of doubles, sorted, is the sort of the kept.
TEST_F(CuratorKeep, KeepLastIsKeepEqualsLastAndASortOrdersTheKept) {
  const std::vector<Board> boards = Boards();
  std::string list;
  for (const Board& board : boards) list += board.bytes;
  WriteFile(dir_ / "a.bbs", list);
  ASSERT_EQ(Vorn({"-q", "--unique", "--keep-last", "-o", "l1.bbs", "a.bbs"}).exit_code, 0);
  ASSERT_EQ(Vorn({"-q", "--unique", "--keep=last", "-o", "l2.bbs", "a.bbs"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_ / "l1.bbs"), ReadFile(dir_ / "l2.bbs"));
  EXPECT_EQ(ReadFile(dir_ / "l1.bbs"), Kept(boards, "last"));
  for (const std::string memory : {"", "3000"}) {
    ASSERT_EQ(Vorn({"-q", "--unique", "--keep=newest", "--sort=-last_edited,system", "-o", "s.bbs",
                    "a.bbs"},
                   memory)
                  .exit_code,
              0);
    ASSERT_EQ(Vorn({"-q", "--unique", "--keep=newest", "-o", "n.bbs", "a.bbs"}).exit_code, 0);
    ASSERT_EQ(Vorn({"-q", "--sort=-last_edited,system", "-o", "ns.bbs", "n.bbs"}).exit_code, 0);
    EXPECT_EQ(ReadFile(dir_ / "s.bbs"), ReadFile(dir_ / "ns.bbs")) << memory;
  }
}

// Of each double told: the same as the entry kept byte for byte, or the fields that differ,
// and whether a reader of the texts would see them.
TEST_F(CuratorKeep, EachDoubleToldIsTheSameAsTheKeptOrNamesTheFieldsThatDiffer) {
  const std::string kept = EntryBytes({.phone = "555-0100", .system = "Harbor", .last_date = 1});
  struct Case {
    std::string dropped;
    std::string told;
  };
  const Case cases[] = {
      {kept, "the same byte for byte"},
      {EntryBytes({.phone = "555-0100", .system = "Harbour", .last_date = 1}), "differs in system"},
      {EntryBytes({.phone = "(555) 0100", .system = "Harbor", .sysop = "Ann", .last_date = 2}),
       "differs in phone, sysop, last_edited"},
      {EntryBytes({.phone = "555-0100", .system = "Harbor", .last_date = 1, .filler = '\0'}),
       // Speed and software fill their areas: no filler of theirs differs.
       "differs in phone, system, sysop, description, added_by (length bytes or areas past the "
       "texts alone)"},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "two.bbs", kept + c.dropped);
    for (const std::string key : {"--unique", "--unique=phone_digits,added_by"}) {
      const ProgramRun run = Vorn({key, "--show-doubles", "-o", "u.bbs", "two.bbs"});
      ASSERT_EQ(run.exit_code, 0) << run.error;
      const std::string name = key == "--unique" ? "phone_digits" : "phone_digits,added_by";
      const std::string shown = key == "--unique" ? "5550100" : "5550100 Tester";
      std::string expected = "vorn: two.bbs: entry 2, a double of two.bbs's entry 1 (";
      expected.append(name).append(" ").append(shown).append("), dropped: ").append(c.told);
      expected.append("\nvorn: 1 double by ")
          .append(name)
          .append(" dropped, the first of each kept\n");
      EXPECT_EQ(run.error, expected) << c.told;
    }
  }
}

// The doubles' file holds every entry dropped, each as -t jsonl writes it (read back, the
// very entries), with where it came from and the entry it doubles; whichever way the doubles
// are found.
TEST_F(CuratorKeep, TheDoublesFileHoldsEveryEntryDroppedWithTheOneItDoubles) {
  const std::vector<Board> boards = Boards();
  std::string list;
  for (const Board& board : boards) list += board.bytes;
  WriteFile(dir_ / "a.bbs", list);
  const auto entries_of = [](const std::string& bytes) {
    std::multiset<std::string> entries;
    for (std::size_t at = 0; at + kEntry <= bytes.size(); at += kEntry)
      entries.insert(bytes.substr(at, kEntry));
    return entries;
  };
  for (const std::string keep : {"first", "newest"}) {
    std::multiset<std::string> dropped = entries_of(list);
    for (const std::string& entry : entries_of(Kept(boards, keep)))
      dropped.erase(dropped.find(entry));
    for (const std::string memory : {"", "3000"}) {
      for (const std::string key : {"--unique", "--unique=phone_digits,added_by"}) {
        std::string context = keep;
        context.append(" ").append(key).append(" ").append(memory);
        const ProgramRun run = Vorn(
            {"-q", key, "--keep=" + keep, "--doubles=d.jsonl", "-o", "u.bbs", "a.bbs"}, memory);
        ASSERT_EQ(run.exit_code, 0) << run.error << context;
        EXPECT_EQ(ReadFile(dir_ / "u.bbs"), Kept(boards, keep)) << context;
        const std::string doubles = ReadFile(dir_ / "d.jsonl");
        ASSERT_EQ(Vorn({"-q", "-f", "jsonl", "-o", "back.bbs", "d.jsonl"}).exit_code, 0);
        EXPECT_TRUE(entries_of(ReadFile(dir_ / "back.bbs")) == dropped) << context;
        // Every line names its own entry and the one kept of its key.
        std::size_t lines = 0;
        for (std::size_t at = 0; at < doubles.size(); at = doubles.find('\n', at) + 1) {
          const std::string line = doubles.substr(at, doubles.find('\n', at) - at);
          ++lines;
          EXPECT_NE(line.find(",\"source\":\"a.bbs\",\"source_entry\":"), std::string::npos);
          EXPECT_NE(line.find(",\"double_of\":{\"source\":\"a.bbs\",\"source_entry\":"),
                    std::string::npos)
              << line;
          EXPECT_TRUE(line.ends_with("]}}")) << line;
        }
        EXPECT_EQ(lines, dropped.size()) << context;
      }
    }
  }
}

// The doubles' file is put in place when the whole job is done, as -o is: never one of the
// inputs nor the output, and one that was there stays as it was when the job fails.
TEST_F(CuratorKeep, TheDoublesFileIsPutInPlaceAtTheEndAndIsNeverAnInput) {
  const std::string entry = EntryBytes({.phone = "555-0100"});
  WriteFile(dir_ / "a.bbs", entry + entry);
  WriteFile(dir_ / "b.bbs", entry);
  WriteFile(dir_ / "d.jsonl", "before\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {{"--unique", "--doubles=b.bbs", "-o", "u.bbs", "a.bbs", "b.bbs"},
       55,
       "vorn: b.bbs: File Already Open. (it is one of the inputs)\n"},
      {{"--unique", "--doubles", "a.bbs", "-o", "u.bbs", "a.bbs"},
       55,
       "vorn: a.bbs: File Already Open. (it is one of the inputs)\n"},
      {{"--unique", "--doubles=u.bbs", "-o", "u.bbs", "a.bbs"},
       55,
       "vorn: u.bbs: File Already Open. (it is also where the output goes)\n"},
      {{"--unique", "--doubles=d.jsonl", "-o", "u.bbs", "a.bbs", "missing.bbs"}, 53, ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Vorn(c.arguments);
    EXPECT_EQ(run.exit_code, c.status) << run.error;
    if (!c.error.empty()) {
      EXPECT_EQ(run.error, c.error);
    }
    EXPECT_EQ(ReadFile(dir_ / "a.bbs"), entry + entry);
    EXPECT_EQ(ReadFile(dir_ / "b.bbs"), entry);
    EXPECT_EQ(ReadFile(dir_ / "d.jsonl"), "before\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "u.bbs"));
  }
  const ProgramRun run = Vorn({"-q", "--unique", "--doubles=d.jsonl", "-o", "u.bbs", "a.bbs"});
  ASSERT_EQ(run.exit_code, 0) << run.error;
  EXPECT_TRUE(ReadFile(dir_ / "d.jsonl").starts_with("{\"phone\":\"555-0100\""));
  // To a folder that is not there: the job fails, and nothing is put in place.
  const ProgramRun nowhere =
      Vorn({"-q", "--unique", "--doubles=nowhere/d.jsonl", "-o", "v.bbs", "a.bbs"});
  EXPECT_NE(nowhere.exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "v.bbs"));
}

}  // namespace
}  // namespace vorn::testing
