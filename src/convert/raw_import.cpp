#include "convert/raw_import.h"

#include "convert/entry_text.h"
#include "listfile/calendar.h"

namespace vorn {

namespace {

constexpr std::int32_t kHalfSecond = 500'000'000;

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

RawTextSource::RawTextSource(InputFile& text, ImportStamp& stamp, TextEncoding encoding,
                             Warnings& warnings)
    : text_(text), reader_(text), stamp_(&stamp), encoding_(encoding), warnings_(&warnings) {
  StoreText(entry_, kAddedBy, kAddedByStamp);
}

// The next line into the field by the write rule; false when the input is at its end.
template <CountedText Field>
bool RawTextSource::ReadField() {
  if (reader_.AtEndOfInput()) return false;
  reader_.ReadTextLine(BlankArea(entry_, Field), Field.capacity);
  SetTrimmedLength(entry_, Field);
  return true;
}

bool RawTextSource::ReadTold(CountedText field, std::string_view name) {
  if (reader_.AtEndOfInput()) return false;
  AreaFiller::Result result;
  if (encoding_ == TextEncoding::kUtf8) {
    const std::size_t kept = reader_.ReadTextLine(line_.data(), line_.size());
    filler_.Begin(BlankArea(entry_, field), field.capacity);
    filler_.Append({line_.data(), kept});
    result = filler_.Finish();
    // Beyond what was kept for decoding there are more characters than any field holds.
    if (reader_.last_line_length() > kept) result.cut = true;
  } else {
    reader_.ReadTextLine(BlankArea(entry_, field), field.capacity);
    result.characters = reader_.last_line_length();
    result.cut = result.characters > field.capacity;
  }
  SetTrimmedLength(entry_, field);
  if (result.cut) {
    warnings_->Warn(
        Loss::kTextCut, text_.name(), entries_, name,
        "a line longer than the field's " + std::to_string(field.capacity) + " characters");
  }
  if (result.without_byte != 0) {
    warnings_->Warn(Loss::kNoByteForCharacter, text_.name(), entries_, name,
                    "a character that has no byte in code page 437");
  }
  if (result.not_utf8) {
    warnings_->Warn(Loss::kNotUtf8, text_.name(), entries_, name, "bytes that are not UTF-8");
  }
  return true;
}

const ListRecord* RawTextSource::Next() {
  if (stamp_ == nullptr) {
    started_ = true;
    const bool whole = ReadField<kPhoneNumber>() && ReadField<kSystemName>() &&
                       ReadField<kSysopName>() && ReadField<kDescription>() &&
                       ReadField<kMaxModemSpeed>() && ReadField<kSoftware>();
    return whole ? &entry_ : nullptr;
  }
  if (!started_) {
    started_ = true;
    const Timestamp stamp = stamp_->Get();
    entry_.SetStamp(kFirstDateRecorded, stamp);
    entry_.SetStamp(kLastDateEdited, stamp);
  }
  ++entries_;
  // The six fields of raw text are the first six columns of the text formats.
  for (std::size_t i = 0; i < kRawTextFields.size(); ++i) {
    if (!ReadTold(kRawTextFields[i], kColumnNames[i])) return nullptr;
  }
  return &entry_;
}

}  // namespace vorn
