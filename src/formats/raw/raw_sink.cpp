#include "formats/raw/raw_sink.h"

#include <string>

#include "text/columns.h"

namespace vorn {

namespace {

// Whether raw text gives the area back as it is: the reader drops NUL, ends the input at
// Ctrl-Z, ends a line at a carriage return, and takes the line end's carriage return as a
// character after a line feed.
bool RawTextCarries(std::string_view area) {
  return area.find_first_of(std::string_view("\r\0\x1a", 3)) == std::string_view::npos &&
         !area.ends_with('\n');
}

// The longest group in UTF-8: six areas at three bytes a byte and six line ends.
constexpr std::size_t kLongestUtf8Group =
    CapacityOf(kRawTextFields) * kLongestGlyph + 2 * kRawTextFields.size();

}  // namespace

void RawTextSink::Write(const ListRecord& entry) {
  const std::uint64_t number = Counted();
  if (encoding_ == TextEncoding::kCodePage437) {
    // Told first, so that --strict stops before the entry it refuses is written.
    for (std::size_t i = 0; i < kRawTextFields.size(); ++i) {
      if (RawTextCarries(entry.Characters(kRawTextFields[i]))) continue;
      // The six fields of raw text are the first six columns of the text formats.
      warnings_.Warn(Loss::kRawTextCannotCarry, input_name(), number, kColumnNames[i],
                     "a carriage return, NUL, Ctrl-Z or final line feed, which raw text in "
                     "code page 437 does not give back");
    }
    WriteRawGroup(out_, entry);
    return;
  }
  char* const start = out_.Reserve(kLongestUtf8Group);
  char* out = start;
  const BlockClasses<> classes(entry.bytes.data(), entry.bytes.size());
  for (const CountedText field : kRawTextFields) {
    const std::string_view area = entry.Characters(field);
    out = PutLineEnd(PutUtf8(out, area, classes.Of(area)));
  }
  out_.Commit(static_cast<std::size_t>(out - start));
}

std::unique_ptr<EntrySink> MakeRawTextSink(const Writing& writing) {
  return std::make_unique<RawTextSink>(writing.output, writing.encoding, writing.warnings);
}

}  // namespace vorn
