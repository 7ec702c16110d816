#pragma once

#include <string_view>

#include "convert/text_line_reader.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "platform/local_clock.h"

// The program's version as its screens and the lists it writes show it.
#define VORN_VERSION_TEXT "v" VORN_VERSION ".CW"

namespace vorn {

// What the import writes as the name of whoever added an entry: the program itself.
inline constexpr std::string_view kAddedByStamp = "VORN " VORN_VERSION_TEXT;

// The stamp of a clock reading, taken to the nearest second; raises 6 from 19 January
// 2038, 03:14:08 on, when the format's 32 bits no longer hold it.
Timestamp StampFromClock(const ClockReading& reading);

// /B: raw text read as the old program read it: six lines an entry, each stored by the
// write rule of text fields; every entry carries `stamp` as both dates and the program's
// own name as "added by". The input is read until it is at its end, tested after each
// group and never before the first, so that an empty input is one group short.
class RawTextSource final : public EntrySource {
 public:
  RawTextSource(InputFile& text, Timestamp stamp);

  bool HasNext() override { return !started_ || !reader_.AtEndOfInput(); }
  const ListRecord* Next() override;
  const std::string& name() const override { return text_.name(); }

 private:
  InputFile& text_;
  TextLineReader reader_;
  ListRecord entry_;
  bool started_ = false;
};

}  // namespace vorn
