#include "curate/list_diff.h"

#include "curate/key_pairing.h"

namespace vorn {

namespace {

// One list's sorted entries as the side of the key being paired (see KeyPairing): its
// entries up to the first of another key.
class SortedSide {
 public:
  SortedSide(ExternalSorter& sorted, const EntryOrder& order) : sorted_(sorted), order_(order) {
    Step();
  }

  // The entry next in order, of whatever key; its prefix.
  const SortedEntry* next() const noexcept { return next_; }
  const EntryKey::Prefix& next_prefix() const noexcept { return next_prefix_; }
  // From now on the side gives the entries of the key of `entry`, whose prefix is `prefix`
  // (`entry` looked at while it lasts, where the prefix is not the whole key).
  void BeginKey(const ListRecord* entry, const EntryKey::Prefix& prefix) {
    key_entry_ = entry;
    key_prefix_ = prefix;
    in_key_ = next_ != nullptr && OfTheKey();
  }

  const SortedEntry* Head() const noexcept { return in_key_ ? next_ : nullptr; }
  std::uint64_t HeadTie() noexcept {
    if (next_tie_ == 0) next_tie_ = order_.TieOf(next_->entry);
    return next_tie_;
  }
  void Advance() { Step(); }

 private:
  void Step() {
    next_ = sorted_.Next();
    in_key_ = false;
    if (next_ == nullptr) return;
    next_prefix_ = sorted_.prefix();
    next_tie_ = sorted_.tie();
    in_key_ = key_entry_ != nullptr && OfTheKey();
  }
  bool OfTheKey() const noexcept {
    if (!(next_prefix_ == key_prefix_)) return false;
    return (next_prefix_.whole && key_prefix_.whole) ||
           order_.key().Compare(next_->entry, *key_entry_) == 0;
  }

  ExternalSorter& sorted_;
  const EntryOrder& order_;
  const SortedEntry* next_ = nullptr;
  EntryKey::Prefix next_prefix_;
  std::uint64_t next_tie_ = 0;
  const ListRecord* key_entry_ = nullptr;  // none before the first key
  EntryKey::Prefix key_prefix_;
  bool in_key_ = false;  // the next entry is of the key
};

}  // namespace

DiffCounts CompareLists(ExternalSorter& old_entries, ExternalSorter& new_entries,
                        const EntryOrder& order, ListDifferences& differences) {
  DiffCounts counts;
  const EntryKey& key = order.key();
  KeyPairing pairing(order.sameness().value_or(Sameness::kBytes), differences, counts);
  SortedSide old_side(old_entries, order);
  SortedSide new_side(new_entries, order);
  ListRecord key_entry;
  while (old_side.next() != nullptr || new_side.next() != nullptr) {
    // The key next in order: the smaller of the two sides' next.
    SortedSide* first = &old_side;
    if (old_side.next() == nullptr) {
      first = &new_side;
    } else if (new_side.next() != nullptr) {
      const EntryKey::Prefix& a = old_side.next_prefix();
      const EntryKey::Prefix& b = new_side.next_prefix();
      if (!(a == b)) {
        if (b < a) first = &new_side;
      } else if (!(a.whole && b.whole) &&
                 key.Compare(new_side.next()->entry, old_side.next()->entry) < 0) {
        first = &new_side;
      }
    }
    const EntryKey::Prefix prefix = first->next_prefix();
    // The first entry of the key tells the others, where the prefix does not: a copy of it,
    // for its side moves on.
    if (!prefix.whole) key_entry = first->next()->entry;
    old_side.BeginKey(&key_entry, prefix);
    new_side.BeginKey(&key_entry, prefix);
    pairing.Pair(old_side, new_side, prefix.keyless);
  }
  return counts;
}

}  // namespace vorn
