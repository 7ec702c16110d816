#include "convert/raw_import.h"

#include <algorithm>
#include <cstring>

#include "convert/conversion_frame.h"
#include "convert/text_line_reader.h"
#include "listfile/calendar.h"
#include "listfile/list_file.h"

namespace vorn {

namespace {

constexpr std::int32_t kHalfSecond = 500'000'000;

// The next line into the field's characters by the cut-or-fill rule. (The area is filled
// first and the line copied over it: a fill of known size costs a few stores.)
template <CountedText Field>
void ReadField(TextLineReader& text, ListRecord& entry) {
  char* area = entry.CharacterArea(Field);
  std::memset(area, ' ', Field.capacity);
  text.ReadTextLine(area, Field.capacity);
}

void SetLengthBytes(ListRecord& entry) {
  for (const CountedText field : kRawTextFields) {
    entry.SetLengthByte(field, static_cast<std::uint8_t>(TrimmedLength(entry.Characters(field))));
  }
  entry.SetLengthByte(kAddedBy,
                      static_cast<std::uint8_t>(TrimmedLength(entry.Characters(kAddedBy))));
}

}  // namespace

Timestamp StampFromClock(const ClockReading& reading) {
  CalendarTime time;
  time.hour = reading.hour;
  time.minute = reading.minute;
  time.second = reading.second + (reading.nanoseconds >= kHalfSecond ? 1 : 0);
  // The hour is not wrapped: the last half second of a day reads 24:00:00 of that day,
  // which is the first moment of the next.
  if (time.second == 60) {
    time.second = 0;
    ++time.minute;
  }
  if (time.minute == 60) {
    time.minute = 0;
    ++time.hour;
  }
  time.month = reading.month;
  time.day = reading.day;
  time.year = reading.year - 1900;
  return CalendarToTimestamp(time);
}

void StoreCutOrFill(ListRecord& entry, CountedText field, std::string_view text) {
  char* area = entry.CharacterArea(field);
  std::memset(area, ' ', field.capacity);
  std::memcpy(area, text.data(), std::min(text.size(), field.capacity));
}

JobOutcome RawImport(ProgramState& program) {
  // The stamp comes first: a clock past what the format can hold stops the job before
  // anything is opened.
  const Timestamp stamp = StampFromClock(program.read_clock());
  program.entry.SetStamp(kFirstDateRecorded, stamp);
  program.entry.SetStamp(kLastDateEdited, stamp);
  StoreCutOrFill(program.entry, kAddedBy, kAddedByStamp);

  const auto output_name = OpenJobFiles(program, kRawImportFrame);
  if (!output_name) return JobOutcome::kInputMissing;
  TextLineReader text(*program.channels.input);
  OutputFile& list = *program.channels.output;

  ShowWorking(program);
  do {
    ShowProgress(program);
    ReadField<kPhoneNumber>(text, program.entry);
    ReadField<kSystemName>(text, program.entry);
    ReadField<kSysopName>(text, program.entry);
    ReadField<kDescription>(text, program.entry);
    ReadField<kMaxModemSpeed>(text, program.entry);
    ReadField<kSoftware>(text, program.entry);
    SetLengthBytes(program.entry);
    WriteEntry(list, program.entry);
  } while (!text.AtEndOfInput());
  FinishJob(program, *output_name);
  return JobOutcome::kCompleted;
}

}  // namespace vorn
