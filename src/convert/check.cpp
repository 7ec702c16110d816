#include "convert/check.h"

#include "listfile/list_record.h"

namespace vorn {

namespace {

// Where the entries of a check go: counted, and nowhere else.
class Counter {
 public:
  explicit Counter(std::uint64_t& entries) : entries_(entries) {}
  void BeginInput(const std::string&, bool, bool) noexcept {}
  void InputIsRereadable(const InputFile*) noexcept {}
  void Write(const ListRecord&) noexcept { ++entries_; }
  void Flush() noexcept {}

 private:
  std::uint64_t& entries_;
};

}  // namespace

void CheckInput(const JobInput& input, const ReadingRules& rules,
                const std::optional<FileIdentity>& output, JobProgress& progress,
                CheckedInput& found) {
  std::optional<OpenedInput> opened = OpenInputUnlessOutput(input, output);
  if (!opened) {
    found.is_output = true;
    return;
  }
  found.format = opened->format;
  Counter counter(found.entries);
  ReadInput(*opened, rules, counter, progress, &found.encoding);
}

}  // namespace vorn
