#include "curate/place_pairing.h"

#include <utility>

#include "curate/carried_failure.h"
#include "curate/key_pairing.h"
#include "curate/key_walk.h"

namespace vorn {

namespace {

// Both lists' places parted into `ranges` ranges at the same bounds, sampled from both, so
// that a key's places on either side fall in ranges of the same number.
std::pair<std::vector<KeyedPlaceRange>, std::vector<KeyedPlaceRange>> RangesOfBoth(
    KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places, std::size_t ranges) {
  std::vector<EntryKey::Prefix> samples = old_places.Samples();
  const std::vector<EntryKey::Prefix> new_samples = new_places.Samples();
  samples.insert(samples.end(), new_samples.begin(), new_samples.end());
  const std::vector<EntryKey::Prefix> bounds =
      KeyedPlaceSorter::BoundsOf(std::move(samples), ranges);
  std::vector<KeyedPlaceRange> old_ranges = old_places.RangesBetween(bounds);
  std::vector<KeyedPlaceRange> new_ranges = new_places.RangesBetween(bounds);
  return {std::move(old_ranges), std::move(new_ranges)};
}

}  // namespace

// What a key's group holds of each side, its pairing holds too, without a sort.
static_assert(KeyLeftovers::kMostHeld >= PlacePairing::kMostHeld);

// The places of one key in both lists: those held (up to kMostHeld a side), how many there
// are, and how many of them are in runs.
struct PlacePairing::Group {
  EntryKey::Prefix prefix;
  std::vector<std::uint64_t> old_places;
  std::vector<std::uint64_t> new_places;
  std::uint64_t old_count = 0;
  std::uint64_t new_count = 0;
  std::uint64_t old_covered = 0;
  std::uint64_t new_covered = 0;

  // Each entry of the key in a run, on both sides: the runs pair them all, the same, and
  // as KeyPairing would: a run's entries are alike byte for byte, so of one key, and the
  // runs go forward in both lists, so that alike entries pair in their order.
  bool AllInRuns() const noexcept {
    return old_covered == old_count && new_covered == new_count && old_count == new_count;
  }
  // The places of `key` taken from both sides, the walk begun on it: those past the first
  // kMostHeld of a side given to its PlaceSet, where there is one.
  void Take(const EntryKey::Prefix& key, KeyedSide& old_side, KeyedSide& new_side,
            const SameRuns& same, PlaceSet* old_past = nullptr, PlaceSet* new_past = nullptr);
};

// What the pairing of one range of keys found: the counts, the differences to tell.
struct PairedRange {
  explicit PairedRange(std::size_t memory) : log(memory) {}
  DiffCounts counts;
  DifferenceLog log;
  // The entries of a key being matched, fetched.
  std::vector<SortedEntry> old_held;
  std::vector<SortedEntry> new_held;
};

// One list's keyed places of a range as a stream of WalkKeys: those of one prefix are of
// one key (every prefix is whole).
class PlacePairing::KeyedSide {
 public:
  using Key = EntryKey::Prefix;

  explicit KeyedSide(KeyedPlaceRange& range) : range_(range) { Step(); }

  bool at_end() const noexcept { return !has_; }
  bool KeyBefore(const KeyedSide& other) const noexcept {
    return head_.prefix < other.head_.prefix;
  }
  Key KeyOfHead() const noexcept { return head_.prefix; }
  void BeginKey(const Key& key) noexcept { key_ = key; }

  // The places of the key, counted into `count`, those in runs into `covered`, and the
  // first kMostHeld of them kept in `places`; the others given to `past(place)`.
  template <typename Covered, typename Past>
  void Take(std::uint64_t& count, std::uint64_t& covered, std::vector<std::uint64_t>& places,
            const Covered& is_covered, const Past& past) {
    for (; has_ && head_.prefix == key_; Step()) {
      ++count;
      if (is_covered(head_.place)) ++covered;
      if (places.size() < kMostHeld) {
        places.push_back(head_.place);
      } else {
        past(head_.place);
      }
    }
  }

 private:
  void Step() {
    const KeyedPlace* const next = range_.Next();
    has_ = next != nullptr;
    if (has_) head_ = *next;
  }

  KeyedPlaceRange& range_;
  bool has_ = false;
  KeyedPlace head_;
  Key key_;
};

void PlacePairing::Group::Take(const EntryKey::Prefix& key, KeyedSide& old_side,
                               KeyedSide& new_side, const SameRuns& same, PlaceSet* old_past,
                               PlaceSet* new_past) {
  prefix = key;
  old_places.clear();
  new_places.clear();
  old_count = new_count = old_covered = new_covered = 0;
  old_side.Take(
      old_count, old_covered, old_places, [&](std::uint64_t place) { return same.Covered(place); },
      [&](std::uint64_t place) {
        if (old_past != nullptr) old_past->Add(place);
      });
  new_side.Take(
      new_count, new_covered, new_places,
      [&](std::uint64_t place) { return same.CoveredNew(place); },
      [&](std::uint64_t place) {
        if (new_past != nullptr) new_past->Add(place);
      });
}

PlacePairing::PlacePairing(const EntryJournal& old_entries, const EntryJournal& new_entries,
                           const SameRuns& same, Sameness sameness)
    : old_entries_(old_entries), new_entries_(new_entries), same_(same), sameness_(sameness) {}

PlacePairing::~PlacePairing() = default;

bool PlacePairing::PairGroup(const Group& group, PairedRange& range) const {
  if (group.old_count > kMostHeld || group.new_count > kMostHeld) return false;
  fetches_.fetch_add(group.old_count + group.new_count, std::memory_order_relaxed);
  if (OverBudget()) return false;
  const auto fetch = [](const EntryJournal& journal, const std::vector<std::uint64_t>& places,
                        std::uint32_t input, std::vector<SortedEntry>& held) {
    held.resize(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      journal.Fetch(places[i], held[i].entry);
      held[i].input = input;
      held[i].number = places[i] + 1;
      held[i].place = places[i];
    }
  };
  fetch(old_entries_, group.old_places, 0, range.old_held);
  fetch(new_entries_, group.new_places, 1, range.new_held);
  HeldKeySide old_side(range.old_held, sameness_);
  HeldKeySide new_side(range.new_held, sameness_);
  KeyPairing(sameness_, range.log, range.counts).Pair(old_side, new_side, group.prefix.keyless);
  return true;
}

bool PlacePairing::Pair(KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places,
                        std::uint64_t most_fetches, std::size_t ranges, std::size_t memory) {
  most_fetches_ = most_fetches;
  auto both = RangesOfBoth(old_places, new_places, ranges);
  std::vector<KeyedPlaceRange>& old_ranges = both.first;
  std::vector<KeyedPlaceRange>& new_ranges = both.second;
  paired_.clear();
  for (std::size_t r = 0; r < old_ranges.size(); ++r) {
    paired_.push_back(std::make_unique<PairedRange>(memory / old_ranges.size()));
  }
  SideBySide(paired_.size(), [&](std::size_t r) {
    PairedRange& range = *paired_[r];
    KeyedSide old_side(old_ranges[r]);
    KeyedSide new_side(new_ranges[r]);
    Group group;
    WalkKeys(old_side, new_side, [&](const EntryKey::Prefix& key) {
      group.Take(key, old_side, new_side, same_);
      if (group.AllInRuns()) {
        range.counts.same += group.old_count;
      } else if (!PairGroup(group, range)) {
        given_up_ = true;
      }
      return !given_up_.load(std::memory_order_relaxed);
    });
  });
  if (!given_up_) return true;
  paired_.clear();
  return false;
}

bool PlacePairing::PairKeys(KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places,
                            const std::vector<EntryKey::Prefix>& keys, std::uint64_t most_fetches,
                            std::size_t memory) {
  most_fetches_ = most_fetches;
  std::vector<KeyedPlaceRange> old_ranges = old_places.RangesBetween({});
  std::vector<KeyedPlaceRange> new_ranges = new_places.RangesBetween({});
  paired_.clear();
  PairedRange& range = *paired_.emplace_back(std::make_unique<PairedRange>(memory));
  // Of every key not looked at, each entry is in a run: the same as its run's other.
  std::uint64_t covered_looked_at = 0;
  Group group;
  bool paired = true;
  for (const EntryKey::Prefix& key : keys) {
    old_ranges[0].SeekTo(key);
    new_ranges[0].SeekTo(key);
    KeyedSide old_side(old_ranges[0]);
    KeyedSide new_side(new_ranges[0]);
    WalkKeys(old_side, new_side, [&](const EntryKey::Prefix& sought) {
      group.Take(sought, old_side, new_side, same_);
      if (group.AllInRuns()) return true;
      covered_looked_at += group.old_covered;
      paired = PairGroup(group, range);
      return paired;
    });
    if (!paired) {
      paired_.clear();
      return false;
    }
  }
  range.counts.same += same_.covered() - covered_looked_at;
  return true;
}

std::uint64_t PlacePairing::Unsettled(KeyedPlaceSorter& old_places, KeyedPlaceSorter& new_places,
                                      std::size_t ranges, std::size_t memory,
                                      std::vector<std::unique_ptr<PlaceSet>>& old_unsettled,
                                      std::vector<std::unique_ptr<PlaceSet>>& new_unsettled) {
  auto both = RangesOfBoth(old_places, new_places, ranges);
  std::vector<KeyedPlaceRange>& old_ranges = both.first;
  std::vector<KeyedPlaceRange>& new_ranges = both.second;
  old_unsettled.clear();
  new_unsettled.clear();
  for (std::size_t r = 0; r < old_ranges.size(); ++r) {
    old_unsettled.push_back(std::make_unique<PlaceSet>(memory));
    new_unsettled.push_back(std::make_unique<PlaceSet>(memory));
  }
  std::vector<std::uint64_t> settled(old_ranges.size());
  SideBySide(old_ranges.size(), [&](std::size_t r) {
    PlaceSet& old_set = *old_unsettled[r];
    PlaceSet& new_set = *new_unsettled[r];
    KeyedSide old_side(old_ranges[r]);
    KeyedSide new_side(new_ranges[r]);
    Group group;
    WalkKeys(old_side, new_side, [&](const EntryKey::Prefix& key) {
      group.Take(key, old_side, new_side, same_, &old_set, &new_set);
      const bool past = group.old_count > kMostHeld || group.new_count > kMostHeld;
      if (group.AllInRuns() && !past) {
        settled[r] += group.old_count;
        return true;
      }
      // Every entry of a key with one not in a run: they pair as KeyPairing pairs them.
      for (const std::uint64_t place : group.old_places) old_set.Add(place);
      for (const std::uint64_t place : group.new_places) new_set.Add(place);
      return true;
    });
  });
  std::uint64_t total = 0;
  for (const std::uint64_t count : settled) total += count;
  return total;
}

DiffCounts PlacePairing::Tell(ListDifferences& differences) {
  DiffCounts counts;
  for (const std::unique_ptr<PairedRange>& range : paired_) {
    counts.Add(range->counts);
    range->log.Replay(differences);
  }
  paired_.clear();
  return counts;
}

}  // namespace vorn
