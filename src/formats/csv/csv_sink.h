#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "platform/output_file.h"
#include "text/byte_classes.h"

namespace vorn {

// The bytes that make CSV quote a field.
using CsvClasses = BlockClasses<',', '"'>;

// CSV as RFC 4180 has it: a header row naming the nine columns, then a row an entry, CR LF
// after each; a field holding a comma or a quote is quoted, its quotes doubled. Texts are
// UTF-8 through the code page table, each as its length byte gives it, dates ISO 8601. A
// field that holds more than its text (a length byte the import would not give it, filler
// other than blanks) is told of: only JSON Lines carries it. With `formula_guard`, a text
// that a spreadsheet would take for a formula is written with one more apostrophe before
// it (see formula_guard.h); dates never begin so. How many texts were, `tell` hears at the
// end, once, when any were: a tool other than a spreadsheet keeps the apostrophe.
class CsvSink final : public EntrySink {
 public:
  CsvSink(OutputFile& out, Warnings& warnings, bool formula_guard = true,
          std::function<void(const std::string&)> tell = {})
      : EntrySink(out),
        warnings_(warnings),
        formula_guard_(formula_guard),
        tell_(std::move(tell)) {}
  void Write(const ListRecord& entry) override;
  void Finish() override;

 private:
  // The header goes with the first row, or at the end when there is none: a run that
  // fails before any entry leaves nothing half begun.
  void WriteHeader();
  // `number`: the entry's in its input.
  void TellWhatIsNotCarried(const ListRecord& entry, const CsvClasses& classes,
                            std::uint64_t number);
  Warnings& warnings_;
  const bool formula_guard_;
  std::function<void(const std::string&)> tell_;
  bool header_written_ = false;
  std::uint64_t guarded_ = 0;  // texts written with the guard's apostrophe
};

std::unique_ptr<EntrySink> MakeCsvSink(const Writing& writing);

}  // namespace vorn
