#include "convert/check.h"

#include <utility>

#include "listfile/list_record.h"
#include "platform/numbered_error.h"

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
  // The caller's own count, so entries counted before an exception are not lost with this object.
  std::uint64_t& entries_;
};

}  // namespace

void CheckFile(InputFile file, const FormatDescription* ordered, const ReadingRules& rules,
               JobProgress& progress, CheckedInput& found) {
  InputFormat format{nullptr, DecidedBy::kContent};
  Refusal refusal;
  if (!FormatIsDecided(ordered, file.is_standard_input() ? "-" : file.name(), file, format,
                       refusal)) {
    found.looks_like = refusal.looks_like;
    RaiseError(error::kBadFileMode, file.name(), refusal.words);
  }
  found.format = format;
  OpenedInput opened{std::move(file), format};
  Counter counter(found.entries);
  ReadInput(opened, rules, counter, progress, &found.encoding);
}

}  // namespace vorn
