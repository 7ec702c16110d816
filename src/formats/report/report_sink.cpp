/*
 * Writes entries as labelled ten-line blocks, in two forms, and recognises such a report by its
 * first label. Both forms reserve room for the longest possible block, pass an output pointer
 * through small writers that each return the new end, and commit the length actually written.
 * WriteLabelledBlock puts out whole text areas with CR LF; ReportSink puts out texts at their own
 * length with LF, choosing for each entry how they are encoded. The two share the labels and
 * WriteDatePicture, so a change to either shows in both.
 */
#include "formats/report/report_sink.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/byte_copy.h"
#include "text/byte_order_mark.h"
#include "text/columns.h"
#include "text/terminal_text.h"

namespace vorn {

namespace {

// Writes at most 11 characters and no terminating null. The magnitude is taken in unsigned
// arithmetic because the lowest int has no positive int: -2147483648 becomes 2147483648, whose ten
// digits just fill `digits`.
char* WriteDecimal(char* out, int number) {
  std::uint32_t magnitude =
      number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
  if (number < 0) *out++ = '-';
  char digits[10];
  int count = 0;
  // Digits come out lowest first and are copied back in reverse. The body runs once even for 0,
  // which gives "0".
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// " 0" to "99", two characters a number.
constexpr auto kTwoPositions = [] {
  // Number n stands at index 2n: 7 is " 7" at 14, 42 is "42" at 84.
  std::array<char, 200> table{};
  for (std::size_t n = 0; n < 100; ++n) {
    table[2 * n] = n >= 10 ? static_cast<char>('0' + n / 10) : ' ';
    table[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return table;
}();

// 7 gives " 7", -5 gives "-5", 100 gives "%100" and -10 gives "%-10"; so a field takes from 2 to
// 12 characters.
char* WritePictureField(char* out, int number) {
  // As unsigned, a negative number is far above 99, so one comparison checks both ends of the
  // range.
  if (static_cast<unsigned>(number) <= 99) {
    std::memcpy(out, &kTwoPositions[2 * static_cast<std::size_t>(number)], 2);
    return out + 2;
  }
  if (number < 0 && number >= -9) {
    *out++ = '-';
    *out++ = static_cast<char>('0' - number);
    return out;
  }
  *out++ = '%';
  return WriteDecimal(out, number);
}

// The labels, each ending with its blank.
constexpr char kPhoneLabel[] = "Phone Number: ";
constexpr char kSystemLabel[] = "System Name: ";
constexpr char kSysopLabel[] = "Sysop Name: ";
constexpr char kDescriptionLabel[] = "Description: ";
constexpr char kSpeedLabel[] = "Max Modem Speed: ";
constexpr char kSoftwareLabel[] = "Software: ";
constexpr char kFirstDateLabel[] = "First date recorded: ";
constexpr char kLastDateLabel[] = "Last date edited: ";
constexpr char kAddedByLabel[] = "Added by: ";

// The longest block: the labels, the areas, both dates at their longest and ten line ends.
constexpr std::size_t kLongestBlock =
    sizeof kPhoneLabel + sizeof kSystemLabel + sizeof kSysopLabel + sizeof kDescriptionLabel +
    sizeof kSpeedLabel + sizeof kSoftwareLabel + sizeof kFirstDateLabel + sizeof kLastDateLabel +
    sizeof kAddedByLabel - 9 + kTextCapacity + 2 * kLongestDatePicture + std::size_t{10} * 2;
// The block is reserved in one piece, so a label or area grown too long for the buffer stops the
// build here. In the sum, the 9 taken off is the terminating null that each label's sizeof counts.
static_assert(kLongestBlock <= OutputFile::kBufferSize);

// The same block for reading: the texts at their longest in UTF-8, the line ends one byte.
constexpr std::size_t kLongestReadableBlock = kLongestBlock * kLongestGlyph;
// The factor multiplies labels and dates too, though only the texts can grow in UTF-8, so this is
// an upper bound and not an exact length.
static_assert(kLongestReadableBlock <= OutputFile::kBufferSize);

// The calls run from the inside out: label, then the field's area, then the line end, each
// starting where the one before stopped.
template <CountedText Field, std::size_t N>
char* PutTextLine(char* out, const char (&label)[N], const ListRecord& entry) {
  return PutLineEnd(PutCharacters<Field>(PutLiteral(out, label), entry));
}

template <std::size_t N>
char* PutDateLine(char* out, const char (&label)[N], Timestamp stamp) {
  return PutLineEnd(WriteDatePicture(PutLiteral(out, label), TimestampToCalendar(stamp)));
}

// `put_text` writes a text at `out` and gives the end: in UTF-8, as it stands, or as a
// terminal is to show it.
template <std::size_t N, typename PutText>
char* PutReadableLine(char* out, const char (&label)[N], std::string_view text,
                      const PutText& put_text) {
  // `put_text` is not told how much room is left; it relies on the caller having reserved
  // kLongestReadableBlock.
  out = put_text(PutLiteral(out, label), text);
  *out++ = '\n';
  return out;
}

template <std::size_t N>
char* PutReadableDateLine(char* out, const char (&label)[N], Timestamp stamp) {
  out = WriteDatePicture(PutLiteral(out, label), TimestampToCalendar(stamp));
  *out++ = '\n';
  return out;
}

}  // namespace

// The first branch is a shortcut for usual values and must give the same characters as the
// WritePictureField calls at the end. 7 March 1996, 9:05 becomes " 3/ 7/96  9: 5"; in 2026 the
// year is "%126" and the rest is unchanged.
char* WriteDatePicture(char* out, const CalendarTime& time) {
  const auto two_positions = [](int number) { return static_cast<unsigned>(number) <= 99; };
  // A calendar's month, day, hour and minute always fit two positions; its year from 2000 on
  // is three digits after a "%".
  if (two_positions(time.month) && two_positions(time.day) && two_positions(time.hour) &&
      two_positions(time.minute) && time.year >= 0 && time.year <= 999) {
    // Takes `out` by reference, so each call also moves the position on.
    const auto put = [&out](int number) {
      std::memcpy(out, &kTwoPositions[2 * static_cast<std::size_t>(number)], 2);
      out += 2;
    };
    put(time.month);
    *out++ = '/';
    put(time.day);
    *out++ = '/';
    if (time.year <= 99) {
      put(time.year);
    } else {
      *out++ = '%';
      *out++ = static_cast<char>('0' + time.year / 100);
      // Written digit by digit because kTwoPositions has a blank for a leading zero: year 105 must
      // give "%105", not "%1 5".
      const int rest = time.year % 100;
      *out++ = static_cast<char>('0' + rest / 10);
      *out++ = static_cast<char>('0' + rest % 10);
    }
    *out++ = ' ';
    put(time.hour);
    *out++ = ':';
    put(time.minute);
    return out;
  }
  // Reached only when a field is negative or too large for the shortcut. A time from
  // TimestampToCalendar does not come here, as its years run from 1 to 138.
  out = WritePictureField(out, time.month);
  *out++ = '/';
  out = WritePictureField(out, time.day);
  *out++ = '/';
  out = WritePictureField(out, time.year);
  *out++ = ' ';
  out = WritePictureField(out, time.hour);
  *out++ = ':';
  return WritePictureField(out, time.minute);
}

void WriteLabelledBlock(OutputFile& report, const ListRecord& entry) {
  char* const start = report.Reserve(kLongestBlock);
  char* out = start;
  // LooksLikeReport depends on the phone number's label coming first.
  out = PutTextLine<kPhoneNumber>(out, kPhoneLabel, entry);
  out = PutTextLine<kSystemName>(out, kSystemLabel, entry);
  out = PutTextLine<kSysopName>(out, kSysopLabel, entry);
  out = PutTextLine<kDescription>(out, kDescriptionLabel, entry);
  out = PutTextLine<kMaxModemSpeed>(out, kSpeedLabel, entry);
  out = PutTextLine<kSoftware>(out, kSoftwareLabel, entry);
  out = PutDateLine(out, kFirstDateLabel, entry.Stamp(kFirstDateRecorded));
  out = PutDateLine(out, kLastDateLabel, entry.Stamp(kLastDateEdited));
  out = PutTextLine<kAddedBy>(out, kAddedByLabel, entry);
  // The tenth line, empty, parts this entry from the next.
  out = PutLineEnd(out);
  report.Commit(static_cast<std::size_t>(out - start));
}

// The readable block of `entry` at the end of `report`, each text through `put_text`.
template <typename PutText>
void WriteReadableBlock(OutputFile& report, const ListRecord& entry, const PutText& put_text) {
  // Reserved at the longest whatever the encoding, since `put_text` may write several bytes for
  // one character.
  char* const start = report.Reserve(kLongestReadableBlock);
  char* out = start;
  out = PutReadableLine(out, kPhoneLabel, TextOf(entry, kPhoneNumber), put_text);
  out = PutReadableLine(out, kSystemLabel, TextOf(entry, kSystemName), put_text);
  out = PutReadableLine(out, kSysopLabel, TextOf(entry, kSysopName), put_text);
  out = PutReadableLine(out, kDescriptionLabel, TextOf(entry, kDescription), put_text);
  out = PutReadableLine(out, kSpeedLabel, TextOf(entry, kMaxModemSpeed), put_text);
  out = PutReadableLine(out, kSoftwareLabel, TextOf(entry, kSoftware), put_text);
  out = PutReadableDateLine(out, kFirstDateLabel, entry.Stamp(kFirstDateRecorded));
  out = PutReadableDateLine(out, kLastDateLabel, entry.Stamp(kLastDateEdited));
  out = PutReadableLine(out, kAddedByLabel, TextOf(entry, kAddedBy), put_text);
  *out++ = '\n';
  report.Commit(static_cast<std::size_t>(out - start));
}

// UTF-8 is tested first, so `terminal_` matters only for texts left in their own code page.
void ReportSink::Write(const ListRecord& entry) {
  if (encoding_ == TextEncoding::kUtf8) {
    // The text fields' classes, all at once.
    const BlockClasses<> classes(entry.bytes.data(), entry.bytes.size());
    // The classes are worked out once for the entry and serve all seven texts. Capturing them by
    // reference is fine, as the block is finished before they go out of scope.
    WriteReadableBlock(out_, entry, [&classes](char* out, std::string_view text) {
      return PutUtf8(out, text, classes.Of(text));
    });
  } else if (terminal_) {
    WriteReadableBlock(out_, entry, PutShownOnTerminal);
  } else {
    // One byte in, one byte out, control bytes included.
    WriteReadableBlock(out_, entry, [](char* out, std::string_view text) {
      std::memcpy(out, text.data(), text.size());
      return out + text.size();
    });
  }
}

Likeness LooksLikeReport(const FirstBytes& first) noexcept {
  const std::string_view bytes = WithoutByteOrderMark(first.bytes);
  // The size leaves out the terminating null, which would otherwise have to be matched in the
  // input as well.
  constexpr std::string_view kFirstLabel(kPhoneLabel, sizeof kPhoneLabel - 1);
  // All 14 characters of the label must be there: a shorter beginning is kNone, and EnoughToTell
  // may ask again once more bytes are read.
  return bytes.starts_with(kFirstLabel) ? Likeness::kPlainly : Likeness::kNone;
}

std::unique_ptr<EntrySink> MakeReportSink(const Writing& writing) {
  return std::make_unique<ReportSink>(writing.output, writing.encoding, writing.terminal);
}

}  // namespace vorn
