// Entries matched and ordered by a key, and sorted in bounded memory: what spills to the
// temporary file and is merged back comes in the very order a sort in memory gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "curate/entry_key.h"
#include "curate/external_sort.h"
#include "support/entry_bytes.h"
#include "support/temp_dir.h"
#include "text/columns.h"

namespace vorn {
namespace {

ListRecord EntryOf(const std::string& phone, const std::string& system = "", Timestamp edited = 0) {
  ListRecord entry;
  StoreText(entry, kPhoneNumber, phone);
  StoreText(entry, kSystemName, system);
  entry.SetStamp(kLastDateEdited, edited);
  return entry;
}

ListRecord AddedBy(const std::string& text) {
  ListRecord entry = EntryOf("1");
  StoreText(entry, kAddedBy, text);
  return entry;
}

TEST(EntryKey, MatchesAndOrdersAsItsPartsSay) {
  struct Case {
    const char* key;
    ListRecord a;
    ListRecord b;
    int order;  // the sign of Compare(a, b)
  };
  const Case cases[] = {
      {"phone_digits", EntryOf("1-372-555-5423"), EntryOf("(1) 372 555 5423"), 0},
      {"phone_digits", EntryOf("1-372-555-5423"), EntryOf("1-372-555-5424"), -1},
      {"phone_digits", EntryOf("555-0100"), EntryOf("555-01000"), -1},  // shorter first
      {"phone", EntryOf("1-372-555-5423"), EntryOf("(1) 372 555 5423"), 1},
      {"System", EntryOf("1", "Harbor"), EntryOf("2", "Harbor"), 0},
      {"system", EntryOf("1", "Harbor"), EntryOf("1", "harbor"), -1},  // as stored: bytes
      {"system", EntryOf("1", "Harbor"), EntryOf("1", "Harbor East"), -1},
      {"system,phone", EntryOf("2", "Harbor"), EntryOf("1", "Harbor"), 1},
      {"last_edited", EntryOf("1", "", -5), EntryOf("1", "", 5), -1},  // before 1970 first
      {"last_edited,system", EntryOf("1", "B", 7), EntryOf("1", "A", 7), 1},
      {"system", EntryOf("1", "\x82t\x82"), EntryOf("1", "zz"), 1},  // bytes from 80h after
      // A text that fills the whole prefix is not the same as a longer one it begins.
      {"added_by", AddedBy(std::string(32, 'A')), AddedBy(std::string(33, 'A')), -1},
      {"system,phone", EntryOf("1", std::string(32, 'A')), EntryOf("2", std::string(32, 'A')), -1},
  };
  for (const Case& c : cases) {
    const std::optional<EntryKey> key = EntryKey::Named(c.key);
    ASSERT_TRUE(key) << c.key;
    const int order = key->Compare(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.key;
    // The prefixes never say otherwise than the whole key.
    const auto a = key->PrefixOf(c.a);
    const auto b = key->PrefixOf(c.b);
    if (a != b) {
      EXPECT_EQ(a < b, c.order < 0) << c.key;
    } else if (a.whole && b.whole) {
      EXPECT_EQ(c.order, 0) << c.key;  // equal whole prefixes are equal keys
    }
  }
  for (const char* wrong : {"", "notes", "phone,", "phone digitz", "name"}) {
    EXPECT_FALSE(EntryKey::Named(wrong)) << wrong;
  }
  // Names as a CSV header's are matched: of either case, blanks, "_" and "-" passed over.
  EXPECT_EQ(EntryKey::Named("Phone, last_edited")->name(), "phone,last_edited");
  EXPECT_EQ(EntryKey::Named("Phone Digits,System Name")->name(), "phone_digits,system");
}

// Random entries of few keys (so that many share one), sorted in memory and through runs
// spilled to the temporary file and merged in rounds: the same order, stable.
TEST(ExternalSorter, SpilledRunsMergeIntoTheOrderOfASortInMemory) {
  testing::TempDir tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  std::mt19937 random(1996);
  std::vector<ListRecord> entries;
  entries.reserve(40000);
  for (int i = 0; i < 40000; ++i) {
    entries.push_back(EntryOf(std::to_string(random() % 3000), std::to_string(i)));
  }
  const EntryKey key = *EntryKey::Named("phone_digits");
  std::vector<std::size_t> expected(entries.size());
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
    return key.Compare(entries[a], entries[b]) < 0;
  });
  // In memory; in runs of about 200 entries (some 200 runs, merged in groups on threads);
  // of about 10000, each written in slices that are runs of their own; of about 30 (1300
  // runs, more than are merged at once: merged in rounds first). Each run takes half the
  // memory.
  for (const std::size_t memory : {std::size_t{0}, std::size_t{200} * 2 * 256,
                                   std::size_t{10000} * 2 * 256, std::size_t{30} * 2 * 256}) {
    ExternalSorter sorter(key, memory == 0 ? std::optional<std::size_t>() : memory);
    for (std::size_t i = 0; i < entries.size(); ++i) sorter.Add(entries[i], 0, i + 1);
    std::vector<std::size_t> got;
    while (const SortedEntry* sorted = sorter.Next()) {
      got.push_back(sorted->number - 1);
      EXPECT_EQ(sorted->entry.bytes, entries[sorted->number - 1].bytes);
    }
    EXPECT_EQ(got, expected) << memory;
    EXPECT_EQ(sorter.spilled_runs() > 0, memory != 0) << memory;
    // Nothing of the temporary file is left in its folder, even while it is in use.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  }
  ::unsetenv("TMPDIR");
}

// Runs that begin where the ones before them ended are read as one: a list in order, one
// in order but for a few entries out of place, and one in the reverse order, in memory
// (in slices) and spilled (in runs of one slice and of many, grouped on threads or not)
// give the order of a sort in memory, stable.
TEST(ExternalSorter, InputsInOrderOrNearlySoComeOutInTheOrderOfASortInMemory) {
  testing::TempDir tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  const EntryKey key = *EntryKey::Named("phone_digits");
  std::vector<std::vector<ListRecord>> inputs(3);
  for (int i = 0; i < 70000; ++i) {
    // Pairs of one key, so that the order of their places shows.
    inputs[0].push_back(EntryOf(std::to_string(100000 + i / 2), std::to_string(i)));
  }
  inputs[1] = inputs[0];
  for (std::size_t i = 5000; i < inputs[1].size(); i += 9000)
    std::swap(inputs[1][i], inputs[1][i - 4000]);
  inputs[2].assign(inputs[0].rbegin(), inputs[0].rend());
  for (const std::vector<ListRecord>& entries : inputs) {
    std::vector<std::size_t> expected(entries.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
      return key.Compare(entries[a], entries[b]) < 0;
    });
    for (const std::size_t memory :
         {std::size_t{0}, std::size_t{300} * 2 * 256, std::size_t{20000} * 2 * 256}) {
      ExternalSorter sorter(key, memory == 0 ? std::optional<std::size_t>() : memory);
      for (std::size_t i = 0; i < entries.size(); ++i) sorter.Add(entries[i], 0, i + 1);
      std::vector<std::size_t> got;
      while (const SortedEntry* sorted = sorter.Next()) got.push_back(sorted->number - 1);
      EXPECT_EQ(got, expected) << memory;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  ::unsetenv("TMPDIR");
}

// With a key of no parts, entries come in the order of the places they are given.
TEST(ExternalSorter, AKeyOfNoPartsOrdersByPlace) {
  testing::TempDir tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  ExternalSorter sorter(EntryKey::None(), std::size_t{300} * 4);
  for (std::uint64_t i = 0; i < 100; ++i) sorter.Add(EntryOf(std::to_string(i)), 0, i, 99 - i);
  std::uint64_t expected = 99;
  while (const SortedEntry* sorted = sorter.Next()) EXPECT_EQ(sorted->number, expected--);
  EXPECT_EQ(expected, std::uint64_t(-1));
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace vorn
