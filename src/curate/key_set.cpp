#include "curate/key_set.h"

#include <algorithm>
#include <bit>

namespace vorn {

KeySet::KeySet(std::size_t memory)
    : most_slots_(std::bit_floor(std::max<std::size_t>(memory / sizeof(Slot), 16))) {
  MakeSlots(std::min(most_slots_, kFewestSlots));
}

void KeySet::MakeSlots(std::size_t count) {
  slots_ = std::make_unique_for_overwrite<Slot[]>(count);
  mask_ = count - 1;
  for (std::size_t at = 0; at < count; ++at) slots_[at].place = kEmpty;
}

void KeySet::Grow() {
  const std::unique_ptr<Slot[]> old = std::move(slots_);
  const std::size_t count = mask_ + 1;
  MakeSlots(count * 2);
  for (std::size_t at = 0; at < count; ++at) {
    if (old[at].place != kEmpty) Put(old[at]);
  }
}

}  // namespace vorn
