// The keys the curator matches and orders entries by: the phone key as the documents state
// it, a table of numbers that are one board and of texts that are none; and the prefix every
// sort looks at first, against a plain comparison of random keys whose every part holds
// zero bytes, high bytes and blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "curate/entry_key.h"
#include "curate/external_sort.h"
#include "support/temp_dir.h"
#include "text/columns.h"

namespace vorn {
namespace {

ListRecord Phoned(const std::string& phone) {
  ListRecord entry;
  StoreText(entry, kPhoneNumber, phone);
  return entry;
}

TEST(PhoneKey, IsTheNumberAPhoneDialsAndNoneWithoutADigit) {
  const EntryKey key = EntryKey::PhoneDigits();
  struct Pair {
    const char* a;
    const char* b;
    bool one_board;
  };
  const Pair pairs[] = {
      // The documents' own: one board however it is written.
      {"1-372-555-5423", "(372) 555 5423", true},
      {"1-372-555-5423", "1 (372) 555-5423", true},
      {"1-372-555-5423", "+1 372 555 5423", true},
      {"1-372-555-5423", "1.372.555.5423", true},
      {"(372) 555 5423", "372-555-5423", true},
      // Letters dial the digits of their keys, of either case.
      {"1-800-BBS-HOME", "1-800-227-4663", true},
      {"1-800-bbs-home", "800 227 4663", true},
      {"555-PQRS", "555-7777", true},
      {"555-WXYZ", "555-9999", true},
      {"1-800-BBS-HOME", "1-800-FUN-CALL", false},
      // Only a leading 1 of eleven digits is the trunk prefix.
      {"1-555-0100", "555-0100", false},
      {"+44 20 7946 0958", "44 20 7946 0958", true},
      {"+44 20 7946 0958", "4 20 7946 0958", false},
      {"11-372-555-5423", "1-372-555-5423", false},
      {"555-0100", "555-01000", false},
      // Texts that dial nothing are no number, and the same as nothing, themselves included.
      {"", "", false},
      {"unlisted", "unlisted", false},
      {"unlisted", "", false},
      {"telnet host", "TELNET HOST", false},
      {"BBS-HOME", "227-4663", false},
      // A host's letters are a name and its digits a port: keyed by the text, of either case.
      {"telnet bat.org:23", "telnet cat.org:23", false},
      {"telnet bat.org:23", "TELNET BAT.ORG:23", true},
      {"bbs.example.com:23", "BBS.Example.com:23", true},
      {"bbs.example.com:23", "bbs.example.net:23", false},
      {"sysop@bbs1.example.com", "sysop@bbs1.example.org", false},
      {"bbs.example.com", "bbs.example.com", false},  // no digit: no key, as "unlisted"
      {"telnet://10.0.0.1", "telnet://100.0.0.1", false},
      {"telnet 10.0.0.1", "telnet 100.0.0.1", false},
      {"telnet 10.0.0.1", "10001", false},
  };
  for (const Pair& pair : pairs) {
    const ListRecord a = Phoned(pair.a);
    const ListRecord b = Phoned(pair.b);
    const bool one = key.Compare(a, b) == 0 && !key.Keyless(a) && !key.Keyless(b);
    EXPECT_EQ(one, pair.one_board) << pair.a << " | " << pair.b;
    // The prefix says what the whole key says, and a key without a number says so too.
    const EntryKey::Prefix pa = key.PrefixOf(a);
    const EntryKey::Prefix pb = key.PrefixOf(b);
    EXPECT_EQ(pa.keyless, key.Keyless(a)) << pair.a;
    if (pa.whole && pb.whole) {
      EXPECT_EQ(pa == pb, key.Compare(a, b) == 0) << pair.a;
    }
  }
  EXPECT_EQ(key.Shown(Phoned("1-800-BBS-HOME")), "8002274663");
  EXPECT_EQ(key.Shown(Phoned("555-1234 x12")), "5551234912");
  // Without a number, whatever else the key holds, an entry has no key.
  const EntryKey two = *EntryKey::Named("system,phone_digits");
  ListRecord named = Phoned("none");
  StoreText(named, kSystemName, "Harbor");
  EXPECT_TRUE(two.Keyless(named));
  EXPECT_TRUE(two.PrefixOf(named).keyless);
  EXPECT_FALSE(EntryKey::Named("system")->Keyless(named));
  // Ordered as an empty key would be: first.
  EXPECT_LT(key.Compare(Phoned("unlisted"), Phoned("0")), 0);
  EXPECT_LT(key.PrefixOf(Phoned("unlisted")), key.PrefixOf(Phoned("0")));
}

// A random entry whose texts are drawn from a few bytes that make keys alike: zero bytes,
// blanks, bytes from 80h, a digit; some length bytes past their areas; a few moments.
ListRecord RandomEntry(std::mt19937_64& random) {
  constexpr std::array<char, 8> kBytes{'\0', ' ', '2', '4', 'A', '\x80', '\xff', '-'};
  ListRecord entry;
  for (std::size_t i = 0; i < kEntrySize; ++i) entry.bytes[i] = kBytes[random() % kBytes.size()];
  for (const CountedText field : kTextFields) {
    const std::size_t longest = std::min<std::size_t>(field.capacity, 5);
    std::size_t length = random() % (longest + 1);
    if (random() % 16 == 0) length = field.capacity + 1 + random() % 10;  // past its area
    entry.SetLengthByte(field, static_cast<std::uint8_t>(length));
  }
  constexpr std::array<Timestamp, 4> kMoments{-86400, 0, 1, 846000000};
  entry.SetStamp(kFirstDateRecorded, kMoments[random() % 4]);
  entry.SetStamp(kLastDateEdited, kMoments[random() % 4]);
  return entry;
}

// The prefix orders as the key does: entries whose prefixes differ in that order, equal
// whole prefixes of equal keys; and so a sort, in memory or spilled, is a stable sort by
// the key. Every part but the last pads its text: a text that holds a zero byte looks there
// like a shorter one, and must not be ordered by the parts after it.
TEST(EntryKey, PrefixesOrderAsThePlainComparisonOfEveryPart) {
  testing::TempDir tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  const EntryKey speed_software = *EntryKey::Named("speed,software");
  ListRecord shorter;
  StoreText(shorter, kMaxModemSpeed, "24");
  StoreText(shorter, kSoftware, "ZZZ");
  ListRecord with_zero;
  StoreText(with_zero, kMaxModemSpeed, std::string("24\0", 3));
  StoreText(with_zero, kSoftware, "AAA");
  EXPECT_LT(speed_software.Compare(shorter, with_zero), 0);
  EXPECT_FALSE(speed_software.PrefixOf(with_zero) < speed_software.PrefixOf(shorter));

  std::mt19937_64 random(1996);
  std::vector<ListRecord> entries(3000);
  for (ListRecord& entry : entries) entry = RandomEntry(random);
  for (const char* name :
       {"speed,software", "software,speed,sysop", "system,phone_digits", "phone", "phone_digits",
        "last_edited,speed", "speed,last_edited,software", "sysop,system", "added_by,speed",
        "speed,speed,speed,speed,speed,speed,speed",
        // Descending, folded and numeric parts, first, between and last.
        "-speed,software", "speed:n,-software", "-system:f,phone_digits", "-phone_digits",
        "-last_edited,speed:f", "speed:nr,last_edited", "sysop:f,-system", "-added_by,speed",
        "-speed,-speed:n,speed:f,-speed:f,speed:n,-speed,speed", "added_by:n,-software:n"}) {
    const EntryKey key = *EntryKey::Named(name);
    std::size_t misordered = 0;
    for (std::size_t a = 0; a < 400; ++a) {
      for (std::size_t b = 0; b < 400; ++b) {
        const int order = key.Compare(entries[a], entries[b]);
        const EntryKey::Prefix pa = key.PrefixOf(entries[a]);
        const EntryKey::Prefix pb = key.PrefixOf(entries[b]);
        const bool wrong = pa < pb   ? order >= 0
                           : pb < pa ? order <= 0
                                     : pa.whole && pb.whole && order != 0;
        misordered += wrong ? 1 : 0;
      }
    }
    EXPECT_EQ(misordered, 0u) << name;
    std::vector<std::size_t> expected(entries.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
      return key.Compare(entries[a], entries[b]) < 0;
    });
    for (const std::size_t memory : {std::size_t{0}, std::size_t{40} * 2 * 256}) {
      ExternalSorter sorter(key, memory == 0 ? std::optional<std::size_t>() : memory);
      for (std::size_t i = 0; i < entries.size(); ++i) sorter.Add(entries[i], 0, i + 1);
      std::vector<std::size_t> got;
      while (const SortedEntry* sorted = sorter.Next()) got.push_back(sorted->number - 1);
      EXPECT_TRUE(got == expected) << name << " " << memory;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  ::unsetenv("TMPDIR");
}

// What the letters of a part mean, one pair of values at a time: the order of a against b
// (negative, zero: one key, positive).
TEST(EntryKey, DescendingFoldedAndNumericPartsOrderAsSortsLettersDo) {
  struct Case {
    const char* key;
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"speed", "300", "2400", 1},       {"speed:n", "300", "2400", -1},
      {"-speed:n", "300", "2400", 1},    {"speed:nr", "300", "2400", 1},
      {"speed:n", "0300", "300", 0},     {"speed:n", " 300", "300", 0},
      {"speed:n", "14.4", "14.40", 0},   {"speed:n", "14.4", "14.5", -1},
      {"speed:n", "1.05", "1.5", -1},    {"speed:n", "9", "10", -1},
      {"speed:n", "", "0", 0},           {"speed:n", "fast", "0", 0},
      {"speed:n", "fast", "1", -1},      {"speed:n", "-5", "-10", 1},
      {"speed:n", "-1.5", "-1", -1},     {"speed:n", "-1", "0", -1},
      {"speed:n", "56k", "56", 0},       {"system", "alpha", "Beta", 1},
      {"system:f", "alpha", "Beta", -1}, {"system:f", "alpha", "ALPHA", 0},
      {"system:f", "_x", "Zed", 1},      {"-system:f", "alpha", "Beta", 1},
      {"-system", "ab", "abc", 1},       {"-system", "abc", "abd", 1},
      {"-system", "same", "same", 0},
  };
  for (const Case& c : cases) {
    const EntryKey key = *EntryKey::Named(c.key);
    const bool speed = std::string(c.key).find("speed") != std::string::npos;
    ListRecord a;
    ListRecord b;
    StoreText(a, speed ? kMaxModemSpeed : kSystemName, c.a);
    StoreText(b, speed ? kMaxModemSpeed : kSystemName, c.b);
    const int order = key.Compare(a, b);
    EXPECT_EQ(order < 0 ? -1 : (order > 0 ? 1 : 0), c.order) << c.key << " " << c.a << " " << c.b;
    const EntryKey::Prefix pa = key.PrefixOf(a);
    const EntryKey::Prefix pb = key.PrefixOf(b);
    EXPECT_EQ(pa < pb ? -1 : (pb < pa ? 1 : 0), c.order) << c.key << " " << c.a << " " << c.b;
  }
  // A key is named as given, and names with letters that mean nothing are no key.
  EXPECT_EQ(EntryKey::Named("-last_edited,speed:rn,system:f")->name(),
            "-last_edited,-speed:n,system:f");
  for (const char* none : {"-", "speed:", "speed:x", "last_edited:n", "phone_digits:f", "--speed",
                           "speed:n:f", ":n"}) {
    EXPECT_FALSE(EntryKey::Named(none).has_value()) << none;
  }
}

}  // namespace
}  // namespace vorn
