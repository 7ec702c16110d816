#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/numbered_error.h"

namespace vorn {

// What a conversion could not carry over exactly.
enum class Loss {
  kBytesAfterLastEntry,  // a list's tail, shorter than an entry
  kTextCut,              // a text longer than its field
  kNoByteForCharacter,   // a character code page 437 has no byte for, stored as "?"
  kNotUtf8,              // bytes that are not UTF-8, stored as "?"
  kRawTextCannotCarry,   // a byte that raw text in code page 437 cannot give back
  kIgnoredColumn,        // a column or member that is no field of a list
  kTextOnly,             // a length byte or bytes past the text that CSV does not carry
  kTextOnlyInTsv,        // the same, that TSV does not carry
  kAreasLeftOut,         // the same, that JSON leaves out when asked to (--no-areas)
  kLengthByteOnly,       // a length byte that raw text, which carries the whole area, does not
  kFractionOfSecond,     // a date's fraction of a second, which a stamp does not hold
  kDamagedEntry,         // a list's entry no writer of lists makes: a length byte past its area
  kMemberTwice,          // a JSON member given again, its last value kept
  kEmptyInput,           // an input that holds nothing (a byte order mark at most)
  kShortRow,             // a CSV row of fewer fields than its header names
  kAfterEndOfText,       // bytes after the end-of-text mark (Ctrl-Z) that ends a DOS text
  kEntryWithoutValue,    // a row or object that gives no field a value
  kNoDatesOrAddedBy,     // dates and "added by" the output does not carry (raw text)
  kHeaderAgain,          // a CSV row that is a header again, not an entry
};
inline constexpr std::size_t kLossKindCount = static_cast<std::size_t>(Loss::kHeaderAgain) + 1;

// How the command line that reports in words tells of each kind of loss: one row a kind,
// in the order of Loss, so that a new kind is one enumerator and one row.
struct LossKind {
  Loss loss;
  // What --strict makes of it.
  ErrorNumber strict_number;
  // What the conversion does about it when it goes on, after the warning's detail.
  std::string_view consequence;
  // The kind counted: "N more ..." once the first few of one file have been shown.
  std::string_view plural;
  // The kind as one short word that stays as it is, for scripts (--check's JSON Lines).
  std::string_view code;
  // A loss of what the output's format cannot carry, which may come with every entry and is
  // the same for each: told once a file, as what so many fields of so many entries hold,
  // after "N fields of M entries" (`held_by_many`) or "1 field of 1 entry" (`held_by_one`);
  // empty for a kind told entry by entry.
  std::string_view held_by_many = {};
  std::string_view held_by_one = {};
  // What carries it, said after them.
  std::string_view carried_by = "JSON Lines carries every byte";
};

inline constexpr std::array<LossKind, kLossKindCount> kLossKinds{{
    {Loss::kBytesAfterLastEntry, error::kBadRecordLength, ", passed over",
     "lists with bytes after their last entry", "bytes-after-last-entry"},
    {Loss::kTextCut, error::kFieldOverflow, ", cut to fit", "texts cut to fit their fields",
     "text-cut"},
    {Loss::kNoByteForCharacter, error::kBadFileMode, ", stored as ?",
     "texts with characters that have no byte in code page 437", "no-byte-for-character"},
    {Loss::kNotUtf8, error::kBadFileMode, ", stored as ?", "texts with bytes that are not UTF-8",
     "not-utf-8"},
    {Loss::kRawTextCannotCarry, error::kBadFileMode, ", written as it is",
     "fields that raw text in code page 437 does not give back", "raw-text-cannot-carry",
     "hold a carriage return, NUL, Ctrl-Z or final line feed, which raw text in code page 437 "
     "does not give back",
     "holds a carriage return, NUL, Ctrl-Z or final line feed, which raw text in code page 437 "
     "does not give back"},
    {Loss::kIgnoredColumn, error::kBadFileMode, ", passed over", "columns passed over",
     "column-passed-over"},
    {Loss::kTextOnly, error::kBadFileMode, ", dropped",
     "fields with bytes past their text that CSV does not carry", "bytes-past-text",
     "hold bytes past their text that CSV does not carry",
     "holds bytes past its text that CSV does not carry"},
    {Loss::kTextOnlyInTsv, error::kBadFileMode, ", dropped",
     "fields with bytes past their text that TSV does not carry", "bytes-past-text-tsv",
     "hold bytes past their text that TSV does not carry",
     "holds bytes past its text that TSV does not carry"},
    {Loss::kAreasLeftOut, error::kBadFileMode, ", left out",
     "fields with bytes past their text left out by --no-areas", "areas-left-out",
     "hold bytes past their text, left out by --no-areas",
     "holds bytes past its text, left out by --no-areas",
     "without --no-areas, JSON Lines and JSON carry every byte"},
    {Loss::kLengthByteOnly, error::kBadFileMode, ", dropped",
     "fields with a length byte that raw text does not carry", "length-byte-only",
     "have a length byte that raw text does not carry",
     "has a length byte that raw text does not carry"},
    {Loss::kFractionOfSecond, error::kBadFileMode, ", dropped", "dates with a fraction of a second",
     "fraction-of-second"},
    {Loss::kDamagedEntry, error::kBadFileMode, ", read as it stands",
     "damaged fields and entries of zero bytes", "damaged"},
    {Loss::kMemberTwice, error::kBadFileMode, ", the last one kept", "members given twice",
     "member-twice"},
    {Loss::kEmptyInput, error::kBadFileMode, "", "empty inputs", "empty"},
    {Loss::kShortRow, error::kBadFileMode, ", the fields it lacks taken as not given",
     "rows shorter than their header", "short-row"},
    {Loss::kAfterEndOfText, error::kBadFileMode, ", passed over",
     "texts with bytes after their end-of-text mark", "after-end-of-text"},
    {Loss::kEntryWithoutValue, error::kBadFileMode, ", written as an entry all the same",
     "entries that give no field a value", "entry-without-value"},
    {Loss::kNoDatesOrAddedBy, error::kBadFileMode, ", left out",
     "inputs whose dates and \"added by\" the output does not carry", "no-dates-or-added-by"},
    {Loss::kHeaderAgain, error::kBadFileMode, ", the rows after it read by its names",
     "headers again among the rows", "header-again"},
}};

constexpr const LossKind& KindOf(Loss loss) noexcept {
  return kLossKinds[static_cast<std::size_t>(loss)];
}

// A row for every kind, each in its place: a kind without one does not compile.
static_assert([] {
  for (std::size_t i = 0; i < kLossKinds.size(); ++i) {
    if (kLossKinds[i].loss != static_cast<Loss>(i) || kLossKinds[i].plural.empty()) return false;
  }
  return true;
}());
// And each its own code.
static_assert([] {
  for (std::size_t i = 0; i < kLossKinds.size(); ++i) {
    if (kLossKinds[i].code.empty()) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kLossKinds[j].code == kLossKinds[i].code) return false;
    }
  }
  return true;
}());

// Where a conversion tells of what it could not carry over exactly. The old jobs say
// nothing of it, as the old program did.
class Warnings {
 public:
  virtual ~Warnings() = default;

  // `subject` is the file; `entry` the entry's 1-based number there (0: the file as a
  // whole); `field` the field's name, or ""; `detail` says what exactly.
  virtual void Warn(Loss loss, std::string_view subject, std::uint64_t entry,
                    std::string_view field, std::string_view detail) = 0;

  // Warnings that nobody hears.
  static Warnings& None();
};

}  // namespace vorn
