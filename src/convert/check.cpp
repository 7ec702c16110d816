#include "convert/check.h"

#include <memory>
#include <utility>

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
                bool formula_guard, const std::optional<FileIdentity>& output, ImportStamp& stamp,
                Warnings& warnings, JobProgress& progress, CheckedInput& found) {
  InputFile file = OpenInputFile(input);
  if (IsTheOutput(file, output)) {
    found.is_output = true;
    file.Close();
    return;
  }
  const InputFormat format = DecideFormat(input.ordered, input.name, file);
  OpenedInput opened{std::move(file), format};
  found.format = opened.format;
  const std::unique_ptr<EntrySource> source = MakeSource(
      opened.format, {opened.file, stamp, encoding, warnings, formula_guard, &found.encoding});
  Counter counter(found.entries);
  CopyEntries(*source, counter, progress);
  TellIfEmpty(opened, warnings);
  opened.file.Close();
}

}  // namespace vorn
