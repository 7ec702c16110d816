#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "curate/entry_key.h"
#include "curate/external_sort.h"
#include "listfile/entry_stream.h"

namespace vorn {

// What a curator asks of the entries of a conversion: doubles dropped (of the entries of
// the same key the first kept, or the last), the entries sorted by a key.
struct Curation {
  std::optional<EntryKey> unique;
  bool keep_last = false;
  std::optional<EntryKey> sort;
  bool show_doubles = false;  // each double told of, not only their count

  bool active() const { return unique.has_value() || sort.has_value(); }
};

// A sink in front of a format's sink that gathers every entry, in bounded memory, and at
// the end hands the format's sink the entries the curation keeps, in its order: sorted by
// the sort's key, or else in the order they came. Each kept entry is handed over byte for
// byte as it came, with the input and the number it had there, for the sink's warnings.
class CuratingSink final : public EntrySink {
 public:
  using Teller = std::function<void(const std::string& line)>;

  CuratingSink(std::unique_ptr<EntrySink> format, OutputFile& out, Curation curation, Teller tell);

  void Write(const ListRecord& entry) override;
  void Finish() override;

 private:
  // Hands the format's sink every entry of `sorter`, in its order.
  void Emit(ExternalSorter& sorter);
  void TellDouble(const SortedEntry& dropped, const SortedEntry& kept);

  std::unique_ptr<EntrySink> format_;
  Curation curation_;
  Teller tell_;
  // The inputs' names, in the order they came: a deque, so that each stays where it is.
  std::deque<std::string> inputs_;
  ExternalSorter gathered_;
  std::uint64_t dropped_ = 0;
};

}  // namespace vorn
