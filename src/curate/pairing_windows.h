#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "curate/key_leftovers.h"
#include "curate/list_differences.h"
#include "curate/sameness.h"
#include "curate/sorted_entry.h"
#include "text/columns.h"

namespace vorn {

// The second step of KeyPairing: the entries of one key that are the same as none of the
// other side, paired by the most columns alike, in bounded memory however many they are.
//
// Each side is read in the order of its places, into a window of kWindow entries. The pairs
// of the two windows are taken from the most alike down (of pairs alike as much, the one of
// the earlier old entry, then of the earlier new one, first). A pair is kept where both its
// entries lie in the first half of their windows, or their side has no more to read: an
// entry later in a window may yet find a better match among entries not read. The entries
// of pairs not kept, and those left unpaired, stay in their windows for the next turn, which
// fills them up again; a turn keeps a quarter of a window at least (the most alike first),
// so that the pairing moves on. Entries are so paired with those near them in their lists:
// a side's entries in the same order as the other's, however many, pair as they would all
// at once; an entry with no like near it is carried on, turn after turn, until it pairs
// with one so carried on the other side, or that side is used up and it is removed or
// added. A key of no more than kWindow entries a side is paired all at once.
//
// What a pairing works with is made once for the many keys it pairs (some 70 KiB, written
// before it is read).
class PairingWindows {
 public:
  static constexpr std::size_t kWindow = 128;

  explicit PairingWindows(Sameness sameness) : sameness_(sameness) {}

  // Pairs every entry of `olds` with one of `news` or tells it removed, and tells the
  // `news` left added: changes of a turn in the order of their old entries' places, then,
  // at the end, what is removed, then what is added, each in the order of places.
  void Pair(KeyLeftovers& olds, KeyLeftovers& news, ListDifferences& told);

 private:
  struct Window {
    std::vector<SortedEntry> entries;  // in the order of their places
    std::vector<bool> paired;
    // Of each column, each entry's value as a number, equal where the values are (Measure).
    std::array<std::array<std::uint16_t, kWindow>, kColumnCount> ids;
  };
  // A value of a column met in one numbering, with its number.
  struct Slot {
    std::uint32_t numbering = 0;
    std::uint16_t id = 0;
    std::size_t hash = 0;
    std::string_view value;
  };
  static constexpr std::size_t kSlots = 4 * kWindow;

  // Reads `side` on until the window is full.
  static void Fill(Window& window, KeyLeftovers& side);
  // The columns alike of every pair of the windows: each column's values numbered, then
  // the numbers compared, many at once.
  void Measure();
  std::uint16_t Numbered(std::string_view value, std::uint16_t& next);
  // The pairs of the windows, from the most alike down, in `pairs_`.
  void Match();
  // Which pairs of `pairs_` are kept this turn (`*_ended`: that side read to the end), told
  // in the order of their old entries; the windows' marks then those of the pairs kept.
  void Keep(bool old_ended, bool new_ended, ListDifferences& told);
  // The windows without the entries of kept pairs.
  void Compact();

  std::size_t Alike(std::size_t o, std::size_t n) const noexcept { return alike_[o * kWindow + n]; }

  Sameness sameness_;
  std::array<Window, 2> windows_;
  // The numbering of one column's values in a turn: a slot is empty unless of `numbering_`.
  std::array<Slot, kSlots> slots_{};
  std::uint32_t numbering_ = 0;
  // The columns alike of old entry o and new entry n, at o * kWindow + n.
  std::array<unsigned char, kWindow * kWindow> alike_;
  // Of a Match: the cells of each likeness, in the order of old then new entries; its
  // pairs, in the order taken; whether each is kept.
  std::array<std::uint16_t, kWindow * kWindow> cells_;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs_;
  std::vector<bool> kept_;
};

}  // namespace vorn
