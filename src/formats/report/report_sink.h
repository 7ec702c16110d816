#pragma once

#include <cstddef>
#include <memory>

#include "formats/format.h"
#include "listfile/calendar.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "platform/output_file.h"
#include "text/code_page.h"

namespace vorn {

// The most that WriteDatePicture writes: five fields of "%" and an 11-character number, and
// the four characters between them.
inline constexpr std::size_t kLongestDatePicture = 5 * 12 + 4;

// Month, day, year, hour and minute in the picture "##/##/## ##:##" at `out`; gives the
// end of what was written. A number that fits two positions stands right-aligned after a
// blank; one that does not is written whole after a "%".
char* WriteDatePicture(char* out, const CalendarTime& time);

// One entry's block of the labelled report: ten lines ending in CR LF, each text field
// with its label and its whole character area, both dates in the picture, an empty line.
void WriteLabelledBlock(OutputFile& report, const ListRecord& entry);

// The old command line's /T:: the labelled report, byte for byte as the old program wrote
// it.
class OldReportSink final : public EntrySink {
 public:
  using EntrySink::EntrySink;
  void Write(const ListRecord& entry) override { WriteLabelledBlock(out_, entry); }
};

// The labelled report for reading, the new command line's: the same labels and date picture, each
// text as its length byte gives it (no filler), lines ending in LF, the texts in UTF-8 through the
// code page table or in code page 437 as they stand; on a `terminal`, code page 437's control
// bytes are shown as "?" (PutShownOnTerminal).
class ReportSink final : public EntrySink {
 public:
  ReportSink(OutputFile& out, TextEncoding encoding, bool terminal)
      : EntrySink(out), encoding_(encoding), terminal_(terminal) {}
  void Write(const ListRecord& entry) override;

 private:
  TextEncoding encoding_;
  bool terminal_;
};

// The labelled report, plainly when it begins with its first label: recognised only to be
// refused, as it is not read back.
Likeness LooksLikeReport(const FirstBytes& first) noexcept;

std::unique_ptr<EntrySink> MakeReportSink(const Writing& writing);

}  // namespace vorn
