#include "convert/raw_import.h"

#include "listfile/calendar.h"

namespace vorn {

namespace {

constexpr std::int32_t kHalfSecond = 500'000'000;

// The next line into the field by the write rule; false when the input is at its end.
template <CountedText Field>
bool ReadField(TextLineReader& reader, ListRecord& entry) {
  if (reader.AtEndOfInput()) return false;
  reader.ReadTextLine(BlankArea(entry, Field), Field.capacity);
  SetTrimmedLength(entry, Field);
  return true;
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

RawTextSource::RawTextSource(InputFile& text, Timestamp stamp) : text_(text), reader_(text) {
  // Set once for the whole run; every other byte is set again for each entry.
  entry_.SetStamp(kFirstDateRecorded, stamp);
  entry_.SetStamp(kLastDateEdited, stamp);
  StoreText(entry_, kAddedBy, kAddedByStamp);
}

const ListRecord* RawTextSource::Next() {
  started_ = true;
  const bool whole =
      ReadField<kPhoneNumber>(reader_, entry_) && ReadField<kSystemName>(reader_, entry_) &&
      ReadField<kSysopName>(reader_, entry_) && ReadField<kDescription>(reader_, entry_) &&
      ReadField<kMaxModemSpeed>(reader_, entry_) && ReadField<kSoftware>(reader_, entry_);
  return whole ? &entry_ : nullptr;
}

}  // namespace vorn
