#include "formats/raw/raw_sink.h"

#include <string_view>

#include "text/columns.h"
#include "text/end_of_text.h"
#include "text/terminal_text.h"

namespace vorn {

namespace {

// The six fields of raw text are the first six columns of the text formats.
constexpr std::size_t kRawColumns = kRawTextFields.size();
static_assert([] {
  for (std::size_t i = 0; i < kRawColumns; ++i) {
    if (FieldOf(static_cast<Column>(i)).offset != kRawTextFields[i].offset) return false;
  }
  return true;
}());

// The bytes the reader does not give back as they are: it drops NUL, ends the input at
// Ctrl-Z and ends a line at a carriage return; a line feed at the end of an area is
// checked apart, as the reader takes the line end's carriage return as a character after
// it.
using RawCp437Classes = BlockClasses<'\r', '\0', kEndOfText>;

// A bit for each of the six fields (the first six columns) whose area raw text in code
// page 437 does not give back.
unsigned FieldsNotGivenBack(const ListRecord& entry, const RawCp437Classes& classes) {
  unsigned fields = 0;
  for (std::size_t i = 0; i < kRawColumns; ++i) {
    const std::string_view area = entry.Characters(kRawTextFields[i]);
    if ((classes.Of(area) & kSpecialByte) != 0 || area.back() == '\n') fields |= 1u << i;
  }
  return fields;
}

// The longest group in UTF-8: six areas at three bytes a byte and six line ends.
constexpr std::size_t kLongestUtf8Group =
    CapacityOf(kRawTextFields) * kLongestGlyph + 2 * kRawTextFields.size();

// The six areas whole as a terminal is to show them, each followed by CR LF.
void WriteShownGroup(OutputFile& text, const ListRecord& entry) {
  char* out = text.Claim(kRawGroupSize);
  for (const CountedText field : kRawTextFields) {
    out = PutLineEnd(PutShownOnTerminal(out, entry.Characters(field)));
  }
}

}  // namespace

void RawTextSink::TellAll(std::uint64_t number, unsigned uncarried, unsigned beyond) {
  if (!dates_told_ && !input_stamped()) {
    dates_told_ = true;
    warnings_.Warn(Loss::kNoDatesOrAddedBy, input_name(), 0, "",
                   "the dates and \"added by\" of its entries, which raw text does not carry");
  }
  for (std::size_t i = 0; i < kRawColumns; ++i) {
    const auto column = static_cast<Column>(i);
    if (Has(uncarried, column)) {
      warnings_.Warn(Loss::kRawTextCannotCarry, input_name(), number, NameOf(column),
                     "a carriage return, NUL, Ctrl-Z or final line feed, which raw text in "
                     "code page 437 does not give back");
    }
    if (Has(beyond, column)) {
      warnings_.Warn(Loss::kLengthByteOnly, input_name(), number, NameOf(column),
                     "a length byte that raw text does not carry (JSON Lines does)");
    }
  }
}

void RawTextSink::Write(const ListRecord& entry) {
  const std::uint64_t number = Counted();
  if (encoding_ == TextEncoding::kCodePage437) {
    const RawCp437Classes classes(entry.bytes.data(), entry.bytes.size());
    // A field that does not come back as it is has been told of whole: its length byte
    // is no more than part of that (NUL filler, dropped when read, leaves it right).
    const unsigned uncarried = FieldsNotGivenBack(entry, classes);
    Tell(number, uncarried, ColumnsBeyondTheirTexts<kRawColumns>(entry, classes) & ~uncarried);
    if (terminal_) {
      WriteShownGroup(out_, entry);
    } else {
      WriteRawGroup(out_, entry);
    }
    return;
  }
  const BlockClasses<> classes(entry.bytes.data(), entry.bytes.size());
  Tell(number, 0, ColumnsBeyondTheirTexts<kRawColumns>(entry, classes));
  char* const start = out_.Reserve(kLongestUtf8Group);
  char* out = start;
  for (const CountedText field : kRawTextFields) {
    const std::string_view area = entry.Characters(field);
    out = PutLineEnd(PutUtf8(out, area, classes.Of(area)));
  }
  out_.Commit(static_cast<std::size_t>(out - start));
}

std::unique_ptr<EntrySink> MakeRawTextSink(const Writing& writing) {
  return std::make_unique<RawTextSink>(writing.output, writing.encoding, writing.terminal,
                                       writing.warnings);
}

}  // namespace vorn
