// The curator keeping doubles by when they were edited, on each of its ways: the keys held,
// past them the keyed places ranked by edit, and past the places a rank leaves room for the
// entries themselves sorted (from where the keys held run out, or from further on).
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "curate/curating_sink.h"
#include "platform/output_file.h"
#include "support/temp_dir.h"
#include "text/columns.h"

namespace vorn {
namespace {

// What the curator hands on, entry by entry.
class Kept final : public EntrySink {
 public:
  Kept(OutputFile& out, std::vector<ListRecord>& entries) : EntrySink(out), entries_(entries) {}
  void Write(const ListRecord& entry) override { entries_.push_back(entry); }

 private:
  std::vector<ListRecord>& entries_;
};

struct Board {
  ListRecord entry;
  int key;
};

// 400 entries of 50 keys, edited at one of five moments.
std::vector<Board> Boards() {
  std::vector<Board> boards;
  std::uint32_t seed = 1996;
  const auto next = [&] {
    seed = seed * 1103515245U + 12345U;
    return seed >> 16;
  };
  for (int i = 0; i < 400; ++i) {
    Board board{{}, static_cast<int>(next() % 50)};
    StoreText(board.entry, kPhoneNumber, "555-" + std::to_string(1000 + board.key));
    StoreText(board.entry, kSystemName, "Board " + std::to_string(i));
    board.entry.SetStamp(kLastDateEdited,
                         static_cast<Timestamp>(-2 + static_cast<int>(next() % 5)));
    boards.push_back(board);
  }
  return boards;
}

// What the rule keeps, in the order the entries came.
std::vector<std::string> Model(const std::vector<Board>& boards, Keep keep) {
  std::map<int, std::size_t> chosen;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const auto held = chosen.find(boards[i].key);
    if (held == chosen.end()) {
      chosen[boards[i].key] = i;
      continue;
    }
    const Timestamp before = boards[held->second].entry.Stamp(kLastDateEdited);
    const Timestamp now = boards[i].entry.Stamp(kLastDateEdited);
    if (keep == Keep::kNewest ? now > before : now < before) held->second = i;
  }
  std::vector<bool> kept(boards.size());
  for (const auto& [key, at] : chosen) kept[at] = true;
  std::vector<std::string> systems;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    if (kept[i]) systems.emplace_back(TextOf(boards[i].entry, kSystemName));
  }
  return systems;
}

TEST(CuratingKeep, EveryWayOfKeepingByEditKeepsWhatTheRuleSays) {
  testing::TempDir tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  const std::vector<Board> boards = Boards();
  // In memory the keys are all held; in a small one only a few, then keyed places.
  for (const char* memory : {"", "3000"}) {
    if (*memory != '\0') ::setenv("VORN_SORT_MEMORY", memory, 1);
    for (const Keep keep : {Keep::kNewest, Keep::kOldest}) {
      // Places ranked for every entry, for the first 100 (the entries sorted from the one
      // after), and for none.
      for (const std::uint64_t ranked :
           {std::uint64_t{1} << 30, std::uint64_t{100}, std::uint64_t{0}}) {
        OutputFile out(::open("/dev/null", O_WRONLY | O_CLOEXEC), "out");
        std::vector<ListRecord> kept;
        std::vector<std::string> told;
        Curation curation;
        curation.unique = EntryKey::PhoneDigits();
        curation.keep = keep;
        curation.most_ranked_places = ranked;
        CuratingSink sink(std::make_unique<Kept>(out, kept), out, curation,
                          [&](const std::string& line) { told.push_back(line); });
        const std::string input = "list";
        sink.BeginInput(input, false);
        for (const Board& board : boards) sink.Write(board.entry);
        sink.Finish();
        std::vector<std::string> systems;
        systems.reserve(kept.size());
        for (const ListRecord& entry : kept) systems.emplace_back(TextOf(entry, kSystemName));
        const std::vector<std::string> expected = Model(boards, keep);
        EXPECT_EQ(systems, expected) << memory << " " << ranked;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], std::to_string(boards.size() - expected.size()) +
                               " doubles by phone_digits dropped, the " +
                               std::string(KeepName(keep)) + " of each kept")
            << memory << " " << ranked;
      }
    }
    ::unsetenv("VORN_SORT_MEMORY");
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace vorn
