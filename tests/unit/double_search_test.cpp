// What the search for doubles is made of: the journal of entries in the order they came,
// the sort of keyed places in ranges, and the set of places passed over. Each in memory and
// spilled to the temporary file, against what a sort in memory gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "curate/entry_journal.h"
#include "curate/keyed_place_sort.h"
#include "curate/place_set.h"
#include "platform/input_file.h"
#include "support/temp_dir.h"
#include "text/columns.h"

namespace vorn {
namespace {

class DoubleSearch : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TMPDIR", tmp_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("TMPDIR"); }
  bool NothingInTmp() const { return std::filesystem::is_empty(tmp_.path()); }

  testing::TempDir tmp_;
};

ListRecord Numbered(std::uint64_t n) {
  ListRecord entry;
  StoreText(entry, kPhoneNumber, std::to_string(n));
  StoreText(entry, kSystemName, "Board " + std::to_string(n * 7919 % 100003));
  return entry;
}

TEST_F(DoubleSearch, TheJournalGivesBackItsEntriesInOrderAndByPlace) {
  // A few (all in its first buffer) and many (in the temporary file, written behind).
  for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{5}, std::uint64_t{40000}}) {
    EntryJournal journal;
    for (std::uint64_t n = 0; n < count; ++n) journal.Add(Numbered(n));
    journal.Seal();
    EXPECT_EQ(journal.size(), count);
    std::uint64_t read = 0;
    while (const ListRecord* entry = journal.Next()) {
      ASSERT_EQ(entry->bytes, Numbered(read).bytes) << read;
      ++read;
    }
    EXPECT_EQ(read, count);
    for (const std::uint64_t place : {count / 2, count - 1, std::uint64_t{0}}) {
      if (place >= count) continue;
      ListRecord fetched;
      journal.Fetch(place, fetched);
      EXPECT_EQ(fetched.bytes, Numbered(place).bytes) << place;
    }
    // Read again, passing over entries unread: within what one read brought in, past it,
    // not back, and past the last.
    journal.Rewind();
    std::uint64_t next = 0;
    for (const std::uint64_t place :
         {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{3}, std::uint64_t{2},
          std::uint64_t{9000}, std::uint64_t{20000}, count + 5}) {
      const std::uint64_t expected = std::max(place, next);
      journal.SkipTo(place);
      const ListRecord* const entry = journal.Next();
      if (expected >= count) {
        EXPECT_EQ(entry, nullptr) << count << " " << place;
        break;
      }
      ASSERT_NE(entry, nullptr) << count << " " << place;
      EXPECT_EQ(entry->bytes, Numbered(expected).bytes) << count << " " << place;
      next = expected + 1;
    }
    EXPECT_TRUE(NothingInTmp());
  }
}

// The entries of a list read by name are read there again, those of other inputs kept;
// both come back in the order they were added, wherever they are.
TEST_F(DoubleSearch, TheJournalReadsAListAgainWhereItIsAndKeepsTheRest) {
  const std::filesystem::path list = tmp_.path() / "list.bbs";
  std::string bytes;
  for (std::uint64_t n = 100; n < 20100; ++n) {
    const ListRecord entry = Numbered(n);
    bytes.append(entry.bytes.data(), kEntrySize);
  }
  testing::WriteFile(list, bytes);
  InputFile file = InputFile::Open(list.string(), "list.bbs");
  EntryJournal journal;
  std::vector<std::uint64_t> expected;
  for (std::uint64_t n = 0; n < 7000; ++n) expected.push_back(n);  // a buffer and more kept
  for (std::uint64_t n = 100; n < 20100; ++n) expected.push_back(n);
  for (std::uint64_t n = 7000; n < 7010; ++n) expected.push_back(n);
  journal.NextAreOf(nullptr);
  for (std::uint64_t n = 0; n < 7000; ++n) journal.Add(Numbered(n));
  journal.NextAreOf(&file);
  for (std::uint64_t n = 100; n < 20100; ++n) journal.Add(Numbered(n));
  file.Close();  // the journal's own descriptor stays open
  journal.NextAreOf(nullptr);
  for (std::uint64_t n = 7000; n < 7010; ++n) journal.Add(Numbered(n));
  journal.Seal();
  std::size_t at = 0;
  while (const ListRecord* entry = journal.Next()) {
    ASSERT_LT(at, expected.size());
    ASSERT_EQ(entry->bytes, Numbered(expected[at]).bytes) << at;
    ++at;
  }
  EXPECT_EQ(at, expected.size());
  for (const std::uint64_t place :
       {std::uint64_t{6999}, std::uint64_t{7000}, std::uint64_t{27000}, std::uint64_t{27009}}) {
    ListRecord fetched;
    journal.Fetch(place, fetched);
    EXPECT_EQ(fetched.bytes, Numbered(expected[place]).bytes) << place;
  }
}

EntryKey::Prefix PrefixOf(std::uint64_t value, bool whole) {
  EntryKey::Prefix prefix;
  prefix.words = {value / 7, value % 7, 0, value};
  prefix.whole = whole;
  return prefix;
}

TEST_F(DoubleSearch, KeyedPlacesComeInRangesThatTogetherAreOneSortedOrder) {
  std::mt19937_64 random(1996);
  std::vector<KeyedPlace> all;
  for (std::uint64_t place = 0; place < 120000; ++place) {
    // Many of one prefix; some of them not whole.
    all.push_back({PrefixOf(random() % 5000, random() % 9 != 0), place});
  }
  // One prefix in the middle of the order, of more than a range's share: the range that
  // holds them reaches past the shares of the next ones.
  for (std::uint64_t place = 140000; place < 290000; ++place) {
    all.push_back({PrefixOf(2500, true), place});
  }
  // A run of entries already in order, as a sorted input gives them.
  for (std::uint64_t place = 120000; place < 140000; ++place) {
    all.push_back({PrefixOf(place, true), place});
  }
  std::vector<KeyedPlace> expected = all;
  std::sort(expected.begin(), expected.end(), [](const KeyedPlace& a, const KeyedPlace& b) {
    return a.prefix == b.prefix ? a.place < b.place : a.prefix < b.prefix;
  });
  // In memory; in runs of 20000 (in slices on threads), of 1000 (290 runs, more than are
  // merged at once: merged in a round first) and of 150 (1900 runs, a round makes 8).
  constexpr std::size_t kRunOf20000 = std::size_t{40000} * sizeof(PackedPlace);
  constexpr std::size_t kRunOf1000 = std::size_t{2000} * sizeof(PackedPlace);
  constexpr std::size_t kRunOf150 = std::size_t{300} * sizeof(PackedPlace);
  for (const std::size_t memory : {std::size_t{64} << 20, kRunOf20000, kRunOf1000, kRunOf150}) {
    for (const std::size_t ranges_asked : {1, 3, 4}) {
      KeyedPlaceSorter sorter(memory);
      for (const KeyedPlace& keyed : all) sorter.Add(keyed.prefix, keyed.place);
      std::vector<KeyedPlaceRange> ranges = sorter.Ranges(ranges_asked);
      EXPECT_LE(ranges.size(), ranges_asked);
      std::vector<KeyedPlace> got;
      std::vector<std::size_t> range_of;
      for (std::size_t r = 0; r < ranges.size(); ++r) {
        while (const KeyedPlace* keyed = ranges[r].Next()) {
          got.push_back(*keyed);
          range_of.push_back(r);
        }
      }
      ASSERT_EQ(got.size(), expected.size()) << memory << " " << ranges_asked;
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(got[i].prefix == expected[i].prefix && got[i].place == expected[i].place &&
                    got[i].prefix.whole == expected[i].prefix.whole)
            << i << " " << memory << " " << ranges_asked;
        // A prefix never reaches across two ranges.
        if (i > 0 && got[i].prefix == got[i - 1].prefix) {
          ASSERT_EQ(range_of[i], range_of[i - 1]) << i;
        }
      }
      // Parted, as far as the one large prefix lets them be.
      EXPECT_EQ(ranges.size() > 1, ranges_asked > 1) << memory << " " << ranges_asked;
    }
    EXPECT_TRUE(NothingInTmp());
  }
}

// A round that makes runs longer than 512 samples of 1024 records: their samples are
// spaced wider, and the ranges still start where their prefixes do.
TEST_F(DoubleSearch, RangesOfRunsMergedInARoundStartWhereTheirPrefixesDo) {
  std::mt19937_64 random(1996);
  std::vector<KeyedPlace> all;
  for (std::uint64_t place = 0; place < 560000; ++place) {
    all.push_back({PrefixOf(random() % 1000000, true), place});
  }
  KeyedPlaceSorter sorter(std::size_t{2} * 2100 * sizeof(PackedPlace));  // 267 runs of 2100
  for (const KeyedPlace& keyed : all) sorter.Add(keyed.prefix, keyed.place);
  std::sort(all.begin(), all.end(), [](const KeyedPlace& a, const KeyedPlace& b) {
    return a.prefix == b.prefix ? a.place < b.place : a.prefix < b.prefix;
  });
  std::vector<KeyedPlaceRange> ranges = sorter.Ranges(4);
  EXPECT_EQ(ranges.size(), 4u);
  std::size_t at = 0;
  for (KeyedPlaceRange& range : ranges) {
    while (const KeyedPlace* keyed = range.Next()) {
      ASSERT_LT(at, all.size());
      ASSERT_TRUE(keyed->prefix == all[at].prefix && keyed->place == all[at].place) << at;
      ++at;
    }
  }
  EXPECT_EQ(at, all.size());
}

// A few prefixes looked up in ascending order, some held and some not, from memory and
// from runs of the file (near one another, and far apart: read on, or from a sample), of
// places added in any order and in the sort's own (runs that follow one another, read as
// one).
TEST_F(DoubleSearch, ARangeSoughtToAPrefixGivesItsPlacesAlone) {
  std::mt19937_64 random(7);
  std::vector<KeyedPlace> all;
  for (std::uint64_t place = 0; place < 200000; ++place) {
    all.push_back({PrefixOf(random() % 30000, true), place});
  }
  // One prefix of many places, and the highest prefix there can be (no prefix after it).
  for (std::uint64_t place = 200000; place < 210000; ++place) {
    all.push_back({PrefixOf(15000, true), place});
  }
  EntryKey::Prefix highest;
  highest.words = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};
  highest.whole = true;
  all.push_back({highest, 210000});
  std::vector<EntryKey::Prefix> sought;
  for (const std::uint64_t value : {0, 1, 2, 3, 500, 501, 15000, 15001, 29998, 29999, 40000}) {
    sought.push_back(PrefixOf(value, true));
  }
  sought.push_back(highest);
  std::sort(sought.begin(), sought.end());
  std::vector<KeyedPlace> ordered = all;
  std::sort(ordered.begin(), ordered.end(), [](const KeyedPlace& a, const KeyedPlace& b) {
    return a.prefix == b.prefix ? a.place < b.place : a.prefix < b.prefix;
  });
  for (const bool in_order : {false, true}) {
    if (in_order) all = ordered;
    for (const std::size_t memory :
         {std::size_t{64} << 20, std::size_t{6000} * sizeof(PackedPlace)}) {
      KeyedPlaceSorter sorter(memory);
      for (const KeyedPlace& keyed : all) sorter.Add(keyed.prefix, keyed.place);
      std::vector<KeyedPlaceRange> ranges = sorter.RangesBetween({});
      ASSERT_EQ(ranges.size(), 1u);
      // Each lookup after the last one's places were all read, or only its first.
      bool all_read = true;
      for (const EntryKey::Prefix& prefix : sought) {
        all_read = !all_read;
        std::vector<std::uint64_t> expected;
        for (const KeyedPlace& keyed : all) {
          if (keyed.prefix == prefix) expected.push_back(keyed.place);
        }
        ranges[0].SeekTo(prefix);
        std::vector<std::uint64_t> got;
        while (const KeyedPlace* keyed = ranges[0].Next()) {
          got.push_back(keyed->place);
          if (!all_read) break;
        }
        if (!all_read) expected.resize(std::min<std::size_t>(expected.size(), 1));
        EXPECT_EQ(got, expected) << prefix.words[3] << " " << memory << " " << in_order;
      }
    }
  }
  EXPECT_TRUE(NothingInTmp());
}

TEST_F(DoubleSearch, ThePlaceSetGivesItsPlacesBackInAscendingOrder) {
  std::mt19937_64 random(23);
  std::vector<std::uint64_t> places(30000);
  for (std::uint64_t i = 0; i < places.size(); ++i) places[i] = i * 3 + random() % 3;
  std::vector<std::uint64_t> shuffled = places;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  // In memory, and in runs of 1000 places spilled.
  for (const std::size_t memory : {std::size_t{1} << 20, std::size_t{8000}}) {
    PlaceSet set(memory);
    for (const std::uint64_t place : shuffled) set.Add(place);
    EXPECT_EQ(set.size(), places.size());
    std::vector<std::uint64_t> taken;
    std::uint64_t place = 0;
    while (set.Take(place)) taken.push_back(place);
    EXPECT_EQ(taken, places) << memory;
  }
  PlaceSet empty(1000);
  std::uint64_t place = 0;
  EXPECT_FALSE(empty.Take(place));
  EXPECT_TRUE(NothingInTmp());
}

}  // namespace
}  // namespace vorn
