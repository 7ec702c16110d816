// How --diff matches the entries of one key: a table of lists in other orders, with doubles,
// edits and entries without a key, each against the report it must give; and a key of more
// entries than the pairing's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "curate/entry_order.h"
#include "curate/external_sort.h"
#include "curate/key_pairing.h"
#include "curate/list_diff.h"
#include "text/columns.h"

namespace vorn {
namespace {

// Entries of one phone by default, told apart by their system's name.
ListRecord Board(const std::string& system, const std::string& sysop = "Op",
                 const std::string& phone = "1-372-555-5423") {
  ListRecord entry;
  StoreText(entry, kPhoneNumber, phone);
  StoreText(entry, kSystemName, system);
  StoreText(entry, kSysopName, sysop);
  StoreText(entry, kSoftware, "Wildcat");
  return entry;
}

// Each difference a line: "- 2" an old entry removed, "+ 1" a new one added, "~ 1 2 sysop" an
// old entry changed into a new one, and the columns that changed.
class Told final : public ListDifferences {
 public:
  void Removed(const SortedEntry& old_entry, bool keyless) override {
    lines.push_back(std::string(keyless ? "-0 " : "- ") + std::to_string(old_entry.number));
  }
  void Added(const SortedEntry& new_entry, bool keyless) override {
    lines.push_back(std::string(keyless ? "+0 " : "+ ") + std::to_string(new_entry.number));
  }
  void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
               ChangedColumns columns) override {
    std::string line =
        "~ " + std::to_string(old_entry.number) + " " + std::to_string(new_entry.number);
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      if (columns[i]) line += " " + std::string(kColumnNames[i]);
    }
    lines.push_back(line);
  }
  std::vector<std::string> lines;
};

struct Compared {
  std::vector<std::string> lines;
  DiffCounts counts;
};

Compared Compare(const std::vector<ListRecord>& old_list, const std::vector<ListRecord>& new_list,
                 Sameness sameness = Sameness::kBytes) {
  const EntryOrder order(EntryKey::PhoneDigits(), sameness);
  ExternalSorter old_sorted(order);
  ExternalSorter new_sorted(order);
  for (std::uint64_t i = 0; i < old_list.size(); ++i) old_sorted.Add(old_list[i], 0, i + 1, i);
  for (std::uint64_t i = 0; i < new_list.size(); ++i) new_sorted.Add(new_list[i], 1, i + 1, i);
  Told told;
  const DiffCounts counts = CompareLists(old_sorted, new_sorted, order, told);
  return {told.lines, counts};
}

TEST(KeyPairing, EntriesOfOneKeyPairLikeWithLike) {
  const ListRecord a = Board("Aurora");
  const ListRecord b = Board("Blue Heron");
  const ListRecord c = Board("Cedar");
  // The same texts in other areas: what a list brings back from CSV.
  ListRecord a_refilled = a;
  a_refilled.bytes[kSystemName.characters() + 10] = '\0';
  // A text that ends with a blank, which no import keeps.
  ListRecord a_blank_ended = a;
  a_blank_ended.SetLengthByte(kSystemName, 7);
  const ListRecord none = Board("Nameless", "Op", "unlisted");
  const ListRecord none_edited = Board("Nameless", "Other", "unlisted");
  struct Case {
    const char* what;
    std::vector<ListRecord> old_list;
    std::vector<ListRecord> new_list;
    std::vector<std::string> told;
    std::uint64_t same;
    std::uint64_t repeated_keys;
    Sameness sameness = Sameness::kBytes;
  };
  const std::vector<Case> cases = {
      {"the same, in another order", {a, b, c}, {c, a, b}, {}, 3, 0},
      {"the same, reversed, doubles among them", {a, a, b, c}, {c, b, a, a}, {}, 4, 0},
      {"two of three gone", {a, b, c}, {c}, {"- 1", "- 2"}, 1, 1},
      {"one come", {c}, {b, c}, {"+ 1"}, 1, 1},
      {"both edited and swapped",
       {a, b},
       {Board("Blue Heron", "New"), Board("Aurora", "New")},
       {"~ 1 2 sysop", "~ 2 1 sysop"},
       0,
       1},
      // Of pairs alike as much, the earlier old entry's first, with the earlier new one.
      {"alike as much",
       {Board("X"), Board("Y")},
       {Board("Z"), Board("W")},
       {"~ 1 1 system", "~ 2 2 system"},
       0,
       1},
      {"the most alike first",
       {Board("X", "P"), Board("Y", "Q")},
       {Board("Y", "R"), Board("X", "S")},
       {"~ 1 2 sysop", "~ 2 1 sysop"},
       0,
       1},
      {"a double left over", {a, a, b}, {a, b, b}, {"~ 2 3 system"}, 2, 1},
      {"one key each", {a}, {Board("Aurora", "New")}, {"~ 1 1 sysop"}, 0, 0},
      // Without a key: the same only as one alike, never changed.
      {"without a key, alike", {none, a}, {a, none}, {}, 2, 0},
      {"without a key, edited", {none}, {none_edited}, {"-0 1", "+0 1"}, 0, 0},
      {"without a key, doubles", {none, none}, {none}, {"-0 2"}, 1, 0},
      // By bytes, the other areas are a change; by texts, they are the same.
      {"other areas, by bytes", {a}, {a_refilled}, {"~ 1 1 system"}, 0, 0},
      {"other areas, by texts", {a, b}, {b, a_refilled}, {}, 2, 0, Sameness::kTexts},
      {"a blank that ends a text, by bytes", {a_blank_ended}, {a}, {"~ 1 1 system"}, 0, 0},
      {"a blank that ends a text, by texts", {a_blank_ended}, {a}, {}, 1, 0, Sameness::kTexts},
      {"other areas, by texts, a real edit",
       {a},
       {Board("Aurora", "New")},
       {"~ 1 1 sysop"},
       0,
       0,
       Sameness::kTexts},
  };
  // What is told, in any order: entries without a key lie apart by what they hold.
  const auto sorted = [](std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  for (const Case& c : cases) {
    const Compared got = Compare(c.old_list, c.new_list, c.sameness);
    EXPECT_EQ(sorted(got.lines), sorted(c.told)) << c.what;
    EXPECT_EQ(got.counts.same, c.same) << c.what;
    EXPECT_EQ(got.counts.repeated_keys, c.repeated_keys) << c.what;
    EXPECT_EQ(got.counts.removed + got.counts.changed + got.counts.same, c.old_list.size())
        << c.what;
    EXPECT_EQ(got.counts.added + got.counts.changed + got.counts.same, c.new_list.size()) << c.what;
  }
}

// A key of more entries than the window: those the same pair however many and however far
// apart; the rest pair with their own editions at any size, in the order of their places,
// as they would all at once (past KeyLeftovers::kMostHeld a side they are sorted by place
// first): 128 entries and more once paired 127 and told the rest removed and added.
TEST(KeyPairing, AKeyOfManyEntriesPairsEachWithItsOwnEdition) {
  struct Case {
    std::size_t entries;
    std::size_t edited_every;
  };
  const std::vector<Case> cases = {{127, 10},  {128, 10}, {129, 1},    {128, 1},
                                   {2000, 10}, {5000, 1}, {200000, 10}};
  for (const Case& c : cases) {
    std::vector<ListRecord> old_list;
    std::vector<ListRecord> new_list;
    std::vector<std::string> told;
    for (std::size_t i = 0; i < c.entries; ++i) {
      const std::string system = "Board " + std::to_string(i);
      old_list.push_back(Board(system));
      const bool edited = i % c.edited_every == 0;
      new_list.push_back(Board(system, edited ? "New" : "Op"));
      if (edited)
        told.push_back("~ " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " sysop");
    }
    const Compared got = Compare(old_list, new_list);
    EXPECT_EQ(got.lines, told) << c.entries << " entries, every " << c.edited_every;
    EXPECT_EQ(got.counts.changed, told.size()) << c.entries;
    EXPECT_EQ(got.counts.removed + got.counts.added, 0u) << c.entries;
    // The same entries in any order are the same.
    if (c.edited_every == 1) {
      std::vector<ListRecord> reversed(old_list.rbegin(), old_list.rend());
      const Compared same = Compare(old_list, reversed);
      EXPECT_TRUE(same.lines.empty()) << c.entries;
      EXPECT_EQ(same.counts.same, c.entries);
    }
  }
}

// An entry removed and one added among many of one key, all edited, and two others of the
// key's phone written otherwise: those without their own edition are carried on until they
// meet one another, and no other entry is paired with another's edition.
TEST(KeyPairing, AnEntryRemovedOrAddedAmongManyLeavesTheOthersPaired) {
  constexpr std::size_t kEntries = 3000;
  std::vector<ListRecord> old_list;
  std::vector<ListRecord> new_list;
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::string system = "Board " + std::to_string(i);
    if (i != 10) old_list.push_back(Board(system, "Op", "1-372-555-5423"));
    if (i != 2500) new_list.push_back(Board(system, "New", "1-372-555-5423"));
  }
  old_list.insert(old_list.begin() + 700, Board("Gone", "Someone else", "372 555 5423"));
  new_list.insert(new_list.begin() + 1200, Board("Come", "Another", "372 555 5423"));
  const Compared got = Compare(old_list, new_list);
  EXPECT_EQ(got.counts.changed, kEntries);
  EXPECT_EQ(got.counts.removed + got.counts.added, 0u);
  const auto system = [](const ListRecord& entry) {
    return std::string(TextOf(entry, kSystemName));
  };
  std::size_t own = 0;
  std::vector<std::string> others;
  for (const std::string& line : got.lines) {
    std::size_t old_number = 0;
    std::size_t new_number = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "~ %zu %zu", &old_number, &new_number), 2) << line;
    const std::string old_system = system(old_list[old_number - 1]);
    const std::string new_system = system(new_list[new_number - 1]);
    if (old_system == new_system) {
      ++own;
    } else {
      others.push_back(old_system);
      others.back().append(" ~ ").append(new_system);
    }
  }
  // Every board with its own edition; the two old entries without one with the two new
  // ones without one, as they meet in their windows (all at once, Gone would wait for
  // Come, 500 entries on: a window cannot see so far).
  EXPECT_EQ(own, kEntries - 2);
  std::sort(others.begin(), others.end());
  EXPECT_EQ(others, (std::vector<std::string>{"Board 2500 ~ Come", "Gone ~ Board 10"}));
}

}  // namespace
}  // namespace vorn
