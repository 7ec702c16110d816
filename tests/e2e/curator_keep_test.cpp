// Which of doubles --unique keeps (--keep=first, last, newest, oldest) and what it tells of
// each double dropped, run as a user runs them: every way the curator finds doubles (the
// keys held in memory, past them sorted, a key wider than a prefix, the doubles told of) gives
// the very entries a model of the rule gives, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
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
          std::vector<std::string> arguments = {key, "--keep=" + keep, "-o", "u.bbs", "a.bbs",
                                                "b.bbs"};
          if (told) arguments.emplace_back("--show-doubles");
          const ProgramRun run = Vorn(arguments, memory);
          const std::string context = keep + " " + key + " " + memory + (told ? " told" : "");
          ASSERT_EQ(run.exit_code, 0) << run.error << context;
          EXPECT_EQ(ReadFile(dir_ / "u.bbs"), expected) << context;
          const std::string name = key == "--unique" ? "phone_digits" : "phone_digits,added_by";
          const std::string count = std::to_string(dropped) + " doubles by " + name +
                                    " dropped, the " + keep + " of each kept; 7 entries have no " +
                                    name + " and are kept\n";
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
    ASSERT_EQ(
        Vorn({"-q", "--unique", "--keep=newest", "--sort=-last_edited,system", "-o", "s.bbs",
              "a.bbs"},
             memory)
            .exit_code,
        0);
    ASSERT_EQ(Vorn({"-q", "--unique", "--keep=newest", "-o", "n.bbs", "a.bbs"}).exit_code, 0);
    ASSERT_EQ(Vorn({"-q", "--sort=-last_edited,system", "-o", "ns.bbs", "n.bbs"}).exit_code, 0);
    EXPECT_EQ(ReadFile(dir_ / "s.bbs"), ReadFile(dir_ / "ns.bbs")) << memory;
  }
}

}  // namespace
}  // namespace vorn::testing
