// The comparison of two lists against the plain one it must agree with, difference for
// difference: both lists sorted whole by the key and walked side by side (CompareLists).
// Editions of one list with few or many changes, lists moved about, shuffled or unrelated,
// keys that repeat and keys the prefix cannot hold whole; the lists read again from their
// files or kept, in memory and spilled.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "curate/list_comparison.h"
#include "curate/same_runs.h"
#include "platform/input_file.h"
#include "support/raised.h"
#include "support/temp_dir.h"
#include "text/columns.h"

namespace vorn {
namespace {

using List = std::vector<ListRecord>;

// Each difference as a line, its entries named by side and number.
class Recorded final : public ListDifferences {
 public:
  void Removed(const SortedEntry& old_entry, bool keyless) override {
    lines.push_back((keyless ? "-0 " : "- ") + Where(old_entry));
  }
  void Added(const SortedEntry& new_entry, bool keyless) override {
    lines.push_back((keyless ? "+0 " : "+ ") + Where(new_entry));
  }
  void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
               ChangedColumns columns) override {
    lines.push_back("~ " + Where(old_entry) + " " + Where(new_entry) + " " + columns.to_string());
  }
  std::vector<std::string> lines;

 private:
  static std::string Where(const SortedEntry& sorted) {
    return std::to_string(sorted.input) + ":" + std::to_string(sorted.number) + ":" +
           std::string(sorted.entry.bytes.data(), 24);
  }
};

std::string Counted(const DiffCounts& counts) {
  return std::to_string(counts.removed) + " " + std::to_string(counts.added) + " " +
         std::to_string(counts.changed) + " " + std::to_string(counts.same) + " " +
         std::to_string(counts.repeated_keys);
}

// An entry of one of `keys` phone numbers (written two ways, the same digits), with a
// system name of `variety` kinds: entries alike byte for byte repeat, as in real lists.
ListRecord Entry(std::mt19937_64& random, std::uint64_t keys, std::uint64_t variety) {
  ListRecord entry;
  const std::uint64_t key = random() % keys;
  StoreText(entry, kPhoneNumber,
            random() % 2 == 0 ? "1-555-" + std::to_string(100000 + key)
                              : "(1) 555 " + std::to_string(100000 + key));
  StoreText(entry, kSystemName, "Board " + std::to_string(random() % variety));
  return entry;
}

List Generated(std::uint64_t seed, std::size_t count, std::uint64_t keys, std::uint64_t variety) {
  std::mt19937_64 random(seed);
  List list;
  for (std::size_t i = 0; i < count; ++i) list.push_back(Entry(random, keys, variety));
  return list;
}

// An edition: `edits` changes, removals, additions and moves of single entries at random.
List Edited(List list, std::uint64_t seed, std::size_t edits, std::uint64_t keys) {
  std::mt19937_64 random(seed);
  for (std::size_t e = 0; e < edits && !list.empty(); ++e) {
    const std::size_t at = random() % list.size();
    switch (random() % 4) {
      case 0:
        StoreText(list[at], kSysopName, "Edited " + std::to_string(e));
        break;
      case 1:
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 2:
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), Entry(random, keys, 50));
        break;
      default: {
        const ListRecord moved = list[at];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(random() % (list.size() + 1)),
                    moved);
      }
    }
  }
  return list;
}

List Shuffled(List list, std::uint64_t seed) {
  std::shuffle(list.begin(), list.end(), std::mt19937_64(seed));
  return list;
}

class ListComparisonTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TMPDIR", tmp_.path().c_str(), 1); }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    ::unsetenv("VORN_SORT_MEMORY");
  }

  void Write(const std::string& name, const List& list) {
    std::string bytes;
    for (const ListRecord& entry : list) bytes.append(entry.bytes.data(), kEntrySize);
    testing::WriteFile(tmp_ / name, bytes);
  }

  // The plain comparison: both lists sorted by the key, whole.
  static std::vector<std::string> Plainly(const List& old_list, const List& new_list,
                                          const EntryKey& key, Sameness sameness,
                                          std::string& counts) {
    const EntryOrder order(key, sameness);
    ExternalSorter old_sorted(order);
    ExternalSorter new_sorted(order);
    for (std::uint64_t i = 0; i < old_list.size(); ++i) old_sorted.Add(old_list[i], 0, i + 1, i);
    for (std::uint64_t i = 0; i < new_list.size(); ++i) new_sorted.Add(new_list[i], 1, i + 1, i);
    Recorded recorded;
    counts = Counted(CompareLists(old_sorted, new_sorted, order, recorded));
    return recorded.lines;
  }

  // The comparison, the lists read again from their files or kept.
  std::vector<std::string> Compared(const List& old_list, const List& new_list, const EntryKey& key,
                                    Sameness sameness, bool from_files, bool unalike,
                                    std::string& counts) {
    Write("old.bbs", old_list);
    Write("new.bbs", new_list);
    InputFile old_file = InputFile::Open((tmp_ / "old.bbs").string());
    InputFile new_file = InputFile::Open((tmp_ / "new.bbs").string());
    ListComparison comparison(key, sameness, from_files ? &old_file : nullptr,
                              from_files ? &new_file : nullptr);
    // Lists read again from their files may be added to at once: here in turns, an entry
    // of each, the old one ended while the new one goes on (or the other way about).
    EXPECT_EQ(comparison.SidesAtOnce(), from_files && key.FitsPrefix() && !unalike);
    const std::size_t turns = comparison.SidesAtOnce() ? old_list.size() : 0;
    for (std::size_t i = 0; i < std::max(turns, new_list.size()); ++i) {
      if (i < turns) comparison.Add(ListComparison::kOld, old_list[i]);
      if (i + 1 == turns) comparison.EndOld();
      if (turns > 0 && i < new_list.size()) comparison.Add(ListComparison::kNew, new_list[i]);
    }
    if (turns == 0) {
      for (const ListRecord& entry : old_list) comparison.Add(ListComparison::kOld, entry);
      comparison.EndOld();
      for (const ListRecord& entry : new_list) comparison.Add(ListComparison::kNew, entry);
    }
    Recorded recorded;
    counts = Counted(comparison.Compare(recorded));
    return recorded.lines;
  }

  testing::TempDir tmp_;
};

TEST_F(ListComparisonTest, TellsWhatTheSortedComparisonTells) {
  const List base = Generated(1, 30000, 20000, 40);
  // Shuffled, with more matches to fetch than sorting the entries costs.
  const List larger = Generated(2, 40000, 20000, 40);
  List shuffled = larger;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937_64(2));
  List blocks_moved = base;
  std::rotate(blocks_moved.begin(), blocks_moved.begin() + 9000, blocks_moved.begin() + 21000);
  // A text holding a zero byte of its own: a prefix that is not the whole key.
  List zero_bytes = Edited(base, 3, 20, 20000);
  StoreText(zero_bytes[10], kPhoneNumber,
            std::string("1-555-1\0"
                        "00",
                        10));
  // Entries without a key (no digit in their phones) here and there, some of them alike.
  List keyless = base;
  for (std::size_t i = 0; i < keyless.size(); i += 37) {
    StoreText(keyless[i], kPhoneNumber, i % 3 == 0 ? "" : i % 3 == 1 ? "unlisted" : "telnet only");
    if (i % 2 == 0) StoreText(keyless[i], kSystemName, "Nameless");
  }
  // Thousands of entries of one key, more than the walk of places holds: they are sorted.
  const List one_key = Generated(11, 6000, 1, 2000);
  List one_key_moved = Edited(one_key, 12, 40, 1);
  std::rotate(one_key_moved.begin() + 100, one_key_moved.begin() + 900, one_key_moved.end());
  // The same texts in other areas: filler and bytes past the texts changed, as CSV and back
  // change them, with a few real edits.
  List refilled = Edited(base, 13, 200, 20000);
  for (std::size_t i = 0; i < refilled.size(); i += 7) {
    ListRecord& entry = refilled[i];
    const std::size_t system = kSystemName.characters();
    std::fill(
        entry.bytes.begin() + static_cast<std::ptrdiff_t>(system + entry.LengthByte(kSystemName)),
        entry.bytes.begin() + static_cast<std::ptrdiff_t>(system + kSystemName.capacity),
        i % 2 == 0 ? '\0' : 'x');
  }
  // Lists that do not begin alike, whose old one fits in memory: held there, and what the
  // new one holds the same paired as it comes (the first of one alike with the first of the
  // other), the rest sorted.
  const auto rotated = [](List list) {
    std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() * 2 / 3),
                list.end());
    return list;
  };
  // Of keys that repeat a lot, alike byte for byte: a list that begins with others.
  const List repeating = Generated(17, 30000, 300, 3);
  List repeating_after = Generated(22, 5000, 20000, 40);
  const List repeating_edited = Edited(repeating, 19, 500, 300);
  repeating_after.insert(repeating_after.end(), repeating_edited.begin(), repeating_edited.end());
  // Texts that end with a blank in one list only: the same by texts, but not of the same
  // key where the key is that text as stored.
  List blank_ended = base;
  for (std::size_t i = 0; i < blank_ended.size(); i += 5) {
    ListRecord& entry = blank_ended[i];
    const std::uint8_t length = entry.LengthByte(kSystemName);
    entry.bytes[kSystemName.characters() + length] = ' ';
    entry.SetLengthByte(kSystemName, length + 1);
  }
  struct Case {
    const char* what;
    List old_list;
    List new_list;
    const char* key;
    bool unalike = false;  // lists that do not begin alike: their entries are sorted
    Sameness sameness = Sameness::kBytes;
  };
  const std::vector<Case> cases = {
      {"the same list", base, base, "phone_digits"},
      {"an edition", base, Edited(base, 4, 300, 20000), "phone_digits"},
      {"the edition before", Edited(base, 4, 300, 20000), base, "phone_digits"},
      {"an edition of many changes", base, Edited(base, 5, 12000, 20000), "phone_digits"},
      {"keys that repeat a lot", Generated(6, 30000, 300, 3),
       Edited(Generated(6, 30000, 300, 3), 7, 500, 300), "phone_digits"},
      {"blocks moved", base, blocks_moved, "phone_digits"},
      {"shuffled", larger, shuffled, "phone_digits"},
      {"unrelated", base, Generated(8, 30000, 20000, 40), "phone_digits", true},
      {"an empty old list", {}, base, "phone_digits"},
      {"an empty new list", base, {}, "phone_digits"},
      {"two empty lists", {}, {}, "phone_digits"},
      {"a key not whole in its prefix", base, zero_bytes, "phone"},
      {"a key of a text", base, Edited(base, 9, 300, 20000), "system"},
      {"one key for all, of two fields", base, Edited(base, 9, 300, 20000), "software,last_edited"},
      {"a key wider than a prefix", base, Edited(base, 10, 300, 20000), "sysop,system"},
      {"entries without a key", keyless, Edited(keyless, 14, 300, 20000), "phone_digits"},
      {"entries without a key, in another order", keyless, blocks_moved, "phone_digits"},
      {"entries without a key, a key of two parts", keyless, Edited(keyless, 15, 300, 20000),
       "phone_digits,system"},
      {"a key of thousands of entries", one_key, one_key_moved, "phone_digits"},
      {"a key of thousands of entries, shuffled", one_key, Shuffled(one_key, 16), "phone_digits"},
      {"an edition, by texts", base, Edited(base, 4, 300, 20000), "phone_digits", false,
       Sameness::kTexts},
      {"other areas, by bytes", base, refilled, "phone_digits"},
      {"other areas, by texts", base, refilled, "phone_digits", false, Sameness::kTexts},
      {"other areas and entries without a key, by texts", keyless, refilled, "phone_digits", false,
       Sameness::kTexts},
      {"held, the same", base, rotated(base), "phone_digits", true},
      {"held, an edition", base, rotated(Edited(base, 18, 300, 20000)), "phone_digits", true},
      {"held, keys that repeat a lot", repeating, repeating_after, "phone_digits", true},
      {"held, entries without a key", keyless, rotated(Edited(keyless, 20, 300, 20000)),
       "phone_digits", true},
      {"held, other areas, by texts", base, rotated(refilled), "phone_digits", true,
       Sameness::kTexts},
      {"held, the same texts of other keys, by texts", base, rotated(blank_ended), "system", true,
       Sameness::kTexts},
      {"held, a key wider than a prefix", base, rotated(Edited(base, 21, 300, 20000)),
       "sysop,system", true},
  };
  // The bound of memory of the tests that spill: the keyed places of 30000 entries in
  // runs of a few thousand, the entries of the sorts in runs of a few hundred.
  for (const char* memory : {"", "200000"}) {
    if (*memory != '\0') ::setenv("VORN_SORT_MEMORY", memory, 1);
    for (const Case& c : cases) {
      const std::optional<EntryKey> key = EntryKey::Named(c.key);
      ASSERT_TRUE(key) << c.key;
      std::string plain_counts;
      const std::vector<std::string> plain =
          Plainly(c.old_list, c.new_list, *key, c.sameness, plain_counts);
      for (const bool from_files : {true, false}) {
        std::string counts;
        const std::vector<std::string> got =
            Compared(c.old_list, c.new_list, *key, c.sameness, from_files, c.unalike, counts);
        EXPECT_EQ(counts, plain_counts) << c.what << " " << from_files << " " << memory;
        EXPECT_TRUE(got == plain) << c.what << " " << from_files << " " << memory << ": "
                                  << got.size() << " differences, where " << plain.size();
      }
    }
  }
  std::filesystem::remove(tmp_ / "old.bbs");
  std::filesystem::remove(tmp_ / "new.bbs");
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.path()));
}

// Two lists alike throughout but for every other entry, changed in place: more runs than
// are kept (each entry in one is still marked), more entries in none than are fetched, so
// that only those of the keys not all in runs are sorted; some keys stand in both halves.
TEST_F(ListComparisonTest, AListChangedThroughoutComparesOnlyTheKeysNotAllInRuns) {
  const List base = Generated(23, 150000, 100000, 40);
  List changed = Edited(base, 24, 30, 100000);
  for (std::size_t i = 1; i < changed.size(); i += 2) {
    StoreText(changed[i], kSysopName, "Changed " + std::to_string(i % 13));
  }
  for (const char* memory : {"", "200000"}) {
    if (*memory != '\0') ::setenv("VORN_SORT_MEMORY", memory, 1);
    for (const char* key : {"phone_digits", "system"}) {
      std::string plain_counts;
      const std::vector<std::string> plain =
          Plainly(base, changed, *EntryKey::Named(key), Sameness::kBytes, plain_counts);
      std::string counts;
      const std::vector<std::string> got =
          Compared(base, changed, *EntryKey::Named(key), Sameness::kBytes, true, false, counts);
      EXPECT_EQ(counts, plain_counts) << key << " " << memory;
      EXPECT_TRUE(got == plain) << key << " " << memory << ": " << got.size()
                                << " differences, where " << plain.size();
    }
  }
}

// Lists read again where they are must be as they were: one changed in place (the same
// length) after its entries were read is refused before any difference is told.
TEST_F(ListComparisonTest, AListChangedAfterItWasReadIsRefusedBeforeAnythingIsTold) {
  const List base = Generated(15, 20000, 15000, 40);
  const List edition = Edited(base, 16, 100, 15000);
  for (const bool change_old : {true, false}) {
    Write("old.bbs", base);
    Write("new.bbs", edition);
    InputFile old_file = InputFile::Open((tmp_ / "old.bbs").string());
    InputFile new_file = InputFile::Open((tmp_ / "new.bbs").string());
    ListComparison comparison(EntryKey::PhoneDigits(), Sameness::kBytes, &old_file, &new_file);
    ASSERT_TRUE(comparison.SidesAtOnce());
    for (const ListRecord& entry : base) comparison.Add(ListComparison::kOld, entry);
    comparison.EndOld();
    for (const ListRecord& entry : edition) comparison.Add(ListComparison::kNew, entry);
    // A second later, so that the time of change differs however coarse the host's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    {
      std::fstream file(tmp_ / (change_old ? "old.bbs" : "new.bbs"),
                        std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(kEntrySize) * 50);
      file << 'x';
    }
    Recorded recorded;
    EXPECT_EQ(testing::NumberRaisedBy([&] { comparison.Compare(recorded); }), 57) << change_old;
    EXPECT_TRUE(recorded.lines.empty()) << change_old;
  }
}

// What makes the comparison of editions fast: nearly every entry of an edition is found in
// a run, the entries in none all told of, whatever the entries that are alike byte for byte
// (a match does not leap ahead to the last of them) or moved (the runs go forward).
TEST_F(ListComparisonTest, EditionsShareRunsOfNearlyAllTheirEntries) {
  const EntryOrder order(EntryKey::PhoneDigits(), Sameness::kBytes);
  struct Case {
    const char* what;
    List old_list;
    List new_list;
    std::uint64_t most_left;  // of the old list's entries in no run: a few an edit
  };
  const List base = Generated(11, 40000, 30000, 60);
  const List alike = Generated(12, 40000, 50, 2);  // a hundred kinds of entry, repeated
  List block_removed = base;
  block_removed.erase(block_removed.begin() + 5000, block_removed.begin() + 5100);
  List block_added = base;
  block_added.insert(block_added.begin() + 7000, base.begin() + 100, base.begin() + 300);
  const std::vector<Case> cases = {
      {"the same list", base, base, 0},
      {"an edition", base, Edited(base, 13, 200, 30000), 400},
      {"an edition of entries alike", alike, Edited(alike, 14, 200, 50), 800},
      // The few after it looked for while the reach of the hashes grows.
      {"a block removed", base, block_removed, 100 + 8},
      {"a block added", base, block_added, 0},
  };
  for (const Case& c : cases) {
    Write("old.bbs", c.old_list);
    Write("new.bbs", c.new_list);
    {
      InputFile old_file = InputFile::Open((tmp_ / "old.bbs").string());
      InputFile new_file = InputFile::Open((tmp_ / "new.bbs").string());
      EntryJournal old_entries;
      EntryJournal new_entries;
      old_entries.NextAreOf(&old_file);
      new_entries.NextAreOf(&new_file);
      SameRuns runs(old_entries, new_entries, order);
      for (const ListRecord& entry : c.old_list) old_entries.Add(entry);
      for (const ListRecord& entry : c.new_list) new_entries.Add(entry);
      old_entries.Seal();
      new_entries.Seal();
      runs.Seal();
      EXPECT_EQ(runs.looked(), c.new_list.size()) << c.what;
      EXPECT_TRUE(runs.all_told()) << c.what;
      EXPECT_LE(c.old_list.size() - runs.covered(), c.most_left) << c.what;
      // Every answer of Same is true of the entries: the runs are of equal bytes.
      std::uint64_t uncovered = 0;
      std::uint64_t last = 0;
      bool forward = true;
      runs.ForEachUncoveredOld(c.old_list.size(), [&](std::uint64_t place) {
        forward = forward && (uncovered == 0 || place > last);
        last = place;
        ++uncovered;
      });
      EXPECT_TRUE(forward);
      EXPECT_EQ(uncovered, c.old_list.size() - runs.covered()) << c.what;
      EXPECT_EQ(runs.unmatched_new().size(), c.new_list.size() - runs.covered()) << c.what;
      for (std::uint64_t o = 0; o < c.old_list.size(); o += 97) {
        for (std::uint64_t n = o > 300 ? o - 300 : 0;
             n < std::min<std::uint64_t>(o + 300, c.new_list.size()); ++n) {
          if (runs.Same(o, n)) {
            ASSERT_EQ(c.old_list[o].bytes, c.new_list[n].bytes) << o << " " << n;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vorn
