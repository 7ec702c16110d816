#include "curate/list_diff.h"

#include "curate/key_pairing.h"
#include "curate/key_walk.h"

namespace vorn {

namespace {

// One list's sorted entries as a stream of WalkKeys, and as the side of the key being
// paired (see KeyPairing): its entries up to the first of another key.
class SortedSide {
 public:
  // A key: the start of it, and the first entry of it, copied, for its side moves on: it
  // tells the others where the start does not.
  struct Key {
    EntryKey::Prefix prefix;
    ListRecord entry;
  };

  SortedSide(ExternalSorter& sorted, const EntryOrder& order) : sorted_(sorted), order_(order) {
    Step();
  }

  bool at_end() const noexcept { return next_ == nullptr; }
  bool KeyBefore(const SortedSide& other) const noexcept {
    const EntryKey::Prefix& a = next_prefix_;
    const EntryKey::Prefix& b = other.next_prefix_;
    if (!(a == b)) return a < b;
    return !(a.whole && b.whole) && order_.key().Compare(next_->entry, other.next_->entry) < 0;
  }
  Key KeyOfHead() const noexcept { return {next_prefix_, next_->entry}; }
  // From now on the side gives the entries of `key`, kept by the walk while they last.
  void BeginKey(const Key& key) noexcept {
    key_ = &key;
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
    in_key_ = key_ != nullptr && OfTheKey();
  }
  bool OfTheKey() const noexcept {
    if (!(next_prefix_ == key_->prefix)) return false;
    return (next_prefix_.whole && key_->prefix.whole) ||
           order_.key().Compare(next_->entry, key_->entry) == 0;
  }

  ExternalSorter& sorted_;
  const EntryOrder& order_;
  const SortedEntry* next_ = nullptr;
  EntryKey::Prefix next_prefix_;
  std::uint64_t next_tie_ = 0;
  const Key* key_ = nullptr;  // none before the first key
  bool in_key_ = false;       // the next entry is of the key
};

}  // namespace

DiffCounts CompareLists(ExternalSorter& old_entries, ExternalSorter& new_entries,
                        const EntryOrder& order, ListDifferences& differences,
                        HeldList::PairedBefore* paired) {
  DiffCounts counts;
  KeyPairing pairing(order.sameness().value_or(Sameness::kBytes), differences, counts);
  SortedSide old_side(old_entries, order);
  SortedSide new_side(new_entries, order);
  WalkKeys(old_side, new_side, [&](const SortedSide::Key& key) {
    const bool before =
        paired != nullptr && !key.prefix.keyless && paired->Any(key.prefix, key.entry);
    pairing.Pair(old_side, new_side, key.prefix.keyless, before);
    return true;
  });
  return counts;
}

}  // namespace vorn
