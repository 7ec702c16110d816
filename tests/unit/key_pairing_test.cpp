// How --diff matches the entries of one key: a table of lists in other orders, with doubles,
// edits and entries without a key, each against the report it must give; and a key of more
// entries than the pairing's window.
#include <gtest/gtest.h>

#include <algorithm>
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
// apart; the rest pair within windows, each entry told once.
TEST(KeyPairing, AKeyOfManyEntriesPairsInBoundedWindows) {
  std::vector<ListRecord> old_list;
  std::vector<ListRecord> edited;
  for (int i = 0; i < 1000; ++i) {
    old_list.push_back(Board("Board " + std::to_string(i)));
    edited.push_back(Board("Board " + std::to_string(i), "New"));
  }
  std::vector<ListRecord> reversed(old_list.rbegin(), old_list.rend());
  const Compared same = Compare(old_list, reversed);
  EXPECT_TRUE(same.lines.empty());
  EXPECT_EQ(same.counts.same, 1000u);
  // Within one window, each with its own edition.
  const std::size_t few = KeyPairing::kWindow / 2;
  const Compared paired =
      Compare({old_list.begin(), old_list.begin() + few}, {edited.begin(), edited.begin() + few});
  ASSERT_EQ(paired.lines.size(), few);
  for (std::size_t i = 0; i < few; ++i) {
    EXPECT_EQ(paired.lines[i],
              "~ " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " sysop");
  }
  const Compared many = Compare(old_list, edited);
  EXPECT_EQ(many.lines.size(), many.counts.removed + many.counts.added + many.counts.changed);
  EXPECT_EQ(many.counts.removed + many.counts.changed, 1000u);
  EXPECT_EQ(many.counts.added + many.counts.changed, 1000u);
  EXPECT_GE(many.counts.changed, 1000u - 2 * KeyPairing::kWindow);
}

}  // namespace
}  // namespace vorn
