/*
 * Orders numbers that may outgrow memory. Add calls MakeRoom whenever the vector is full, and the
 * first Take calls Seal, which sorts what is still in memory and gives the run readers their
 * buffers. Each Take then picks the least among the runs' heads and that remainder, so no Add may
 * follow it.
 */
#include "curate/place_set.h"

#include <algorithm>
#include <cstring>

namespace vorn {

PlaceSet::PlaceSet(std::size_t memory)
    : capacity_(std::max<std::size_t>(1, memory / sizeof(std::uint64_t))) {}

// The first Add lands here too, with nothing reserved yet, and only reserves. Later calls find the
// vector full and spill it; clear keeps the allocation for the next run.
void PlaceSet::MakeRoom() {
  if (gathered_.size() < capacity_) {
    gathered_.reserve(capacity_);
    return;
  }
  if (!file_) file_ = std::make_unique<SpillFile>();
  std::sort(gathered_.begin(), gathered_.end());
  Reader& reader = readers_.emplace_back();
  reader.next_offset = file_->size();
  reader.left = gathered_.size();
  for (const std::uint64_t place : gathered_) {
    std::memcpy(file_->Claim(sizeof place), &place, sizeof place);
  }
  added_ += gathered_.size();
  gathered_.clear();
}

void PlaceSet::Seal() {
  sealed_ = true;
  std::sort(gathered_.begin(), gathered_.end());
  if (!file_) return;
  file_->Flush();
  for (Reader& reader : readers_) {
    reader.buffer = std::make_unique_for_overwrite<std::uint64_t[]>(kBufferedPlaces);
  }
}

// Only looks: Take moves `at` on, for the run that won. A run of 10000 places is read as 4096,
// 4096 and 1808.
bool PlaceSet::Head(Reader& reader, std::uint64_t& place) {
  if (reader.at == reader.buffered) {
    if (reader.left == 0) return false;
    reader.buffered =
        static_cast<std::size_t>(std::min<std::uint64_t>(reader.left, kBufferedPlaces));
    file_->ReadAt(reader.buffer.get(), reader.buffered * sizeof place, reader.next_offset);
    reader.next_offset += reader.buffered * sizeof place;
    reader.left -= reader.buffered;
    reader.at = 0;
  }
  place = reader.buffer[reader.at];
  return true;
}

bool PlaceSet::Take(std::uint64_t& place) {
  if (!sealed_) Seal();
  // Each run holds the bound's whole count of places, so there are few: a look at each
  // head costs less than a heap.
  Reader* smallest = nullptr;
  std::uint64_t head = 0;
  for (Reader& reader : readers_) {
    // `place` holds the least head so far. A place added twice is given twice, as only one source
    // moves on per call.
    if (Head(reader, head) && (smallest == nullptr || head < place)) {
      smallest = &reader;
      place = head;
    }
  }
  if (next_gathered_ < gathered_.size() &&
      (smallest == nullptr || gathered_[next_gathered_] < place)) {
    place = gathered_[next_gathered_++];
    return true;
  }
  if (smallest == nullptr) return false;
  ++smallest->at;
  return true;
}

}  // namespace vorn
