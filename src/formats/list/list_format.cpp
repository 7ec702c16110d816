#include "formats/list/list_format.h"

#include <string>

namespace vorn {

bool ListSource::HasNext() {
  if (read_ahead_ || ended_) return read_ahead_;
  const std::size_t got = list_.ReadFixed<kEntrySize>(entry_.bytes.data());
  if (got == kEntrySize) return read_ahead_ = true;
  ended_ = true;
  if (got > 0) {
    warnings_.Warn(
        Loss::kBytesAfterLastEntry, list_.name(), 0, "",
        std::to_string(got) + (got == 1 ? " byte" : " bytes") + " after the last whole entry");
  }
  return false;
}

std::unique_ptr<EntrySource> MakeListSource(const Reading& reading) {
  return std::make_unique<ListSource>(reading.input, reading.warnings);
}

std::unique_ptr<EntrySink> MakeListSink(const Writing& writing) {
  return std::make_unique<ListSink>(writing.output);
}

}  // namespace vorn
