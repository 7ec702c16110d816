#include "convert/check.h"

#include <memory>

#include "listfile/list_record.h"

namespace vorn {

namespace {

// Where the entries of a check go: counted, and nowhere else.
class Counter {
 public:
  explicit Counter(std::uint64_t& entries) : entries_(entries) {}
  void Write(const ListRecord&) noexcept { ++entries_; }
  void Flush() noexcept {}

 private:
  std::uint64_t& entries_;
};

}  // namespace

void CheckInput(const Conversion::Input& input, std::optional<TextEncoding> encoding,
                bool formula_guard, ImportStamp& stamp, Warnings& warnings, JobProgress& progress,
                CheckedInput& found) {
  OpenedInput opened = OpenInput(input);
  found.format = opened.format;
  const std::unique_ptr<EntrySource> source = MakeSource(
      opened.format, {opened.file, stamp, encoding, warnings, formula_guard, &found.encoding});
  Counter counter(found.entries);
  CopyEntries(*source, counter, progress);
  TellIfEmpty(opened, warnings);
  opened.file.Close();
}

}  // namespace vorn
