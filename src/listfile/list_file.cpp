/*
 * Reads a list by 173-byte entries: a direct read pads a short one with zeros, a streamed read
 * drops it with a warning.
 */
#include "listfile/list_file.h"

#include <cstring>
#include <string>

namespace vorn {

void ReadEntry(InputFile& list, ListRecord& entry) {
  const std::size_t got = list.ReadFixed<kEntrySize>(entry.bytes.data());
  if (got < kEntrySize) std::memset(entry.bytes.data() + got, 0, kEntrySize - got);
}

bool ListStreamSource::HasNext() {
  // Asking again reads nothing, so the entry held is not overwritten and a tail is warned of once.
  if (read_ahead_ || ended_) return read_ahead_;
  const std::size_t got = list_.ReadFixed<kEntrySize>(entry_.bytes.data());
  if (got == kEntrySize) return read_ahead_ = true;
  ended_ = true;
  // A list of 400 bytes gives two entries and leaves 54 here.
  if (got > 0) {
    warnings_.Warn(
        Loss::kBytesAfterLastEntry, list_.name(), 0, "",
        std::to_string(got) + (got == 1 ? " byte" : " bytes") + " after the last whole entry");
  }
  return false;
}

namespace {

class Unheard final : public Warnings {
 public:
  void Warn(Loss, std::string_view, std::uint64_t, std::string_view, std::string_view) override {}
};

}  // namespace

Warnings& Warnings::None() {
  static Unheard none;
  return none;
}

}  // namespace vorn
