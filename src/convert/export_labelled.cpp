#include "convert/export_labelled.h"

#include <cstring>
#include <string_view>

#include "convert/export_frame.h"
#include "convert/date_picture.h"
#include "listfile/calendar.h"
#include "listfile/list_file.h"

namespace vorn {

namespace {

struct TextLine {
  std::string_view label;
  CountedText field;
};

constexpr TextLine kLinesBeforeDates[]{
    {"Phone Number: ", kPhoneNumber},   {"System Name: ", kSystemName},
    {"Sysop Name: ", kSysopName},       {"Description: ", kDescription},
    {"Max Modem Speed: ", kMaxModemSpeed}, {"Software: ", kSoftware},
};
constexpr TextLine kLineAfterDates{"Added by: ", kAddedBy};
constexpr std::string_view kFirstDateLabel = "First date recorded: ";
constexpr std::string_view kLastDateLabel = "Last date edited: ";

// Enough for any block: the text lines are fixed, the date lines at their longest.
constexpr std::size_t kMaxBlockSize = 512;

char* Put(char* out, std::string_view bytes) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

char* PutLineEnd(char* out) { return Put(out, "\r\n"); }

char* PutTextLine(char* out, const TextLine& line, const ListRecord& entry) {
  out = Put(out, line.label);
  out = Put(out, entry.Characters(line.field));
  return PutLineEnd(out);
}

char* PutDateLine(char* out, std::string_view label, Timestamp stamp) {
  out = Put(out, label);
  out = WriteDatePicture(out, TimestampToCalendar(stamp));
  return PutLineEnd(out);
}

}  // namespace

void WriteLabelledEntry(InputFile& list, OutputFile& report, ListRecord& entry) {
  ReadEntry(list, entry);
  char* const start = report.Reserve(kMaxBlockSize);
  char* out = start;
  for (const TextLine& line : kLinesBeforeDates) out = PutTextLine(out, line, entry);
  out = PutDateLine(out, kFirstDateLabel, entry.Stamp(kFirstDateRecorded));
  out = PutDateLine(out, kLastDateLabel, entry.Stamp(kLastDateEdited));
  out = PutTextLine(out, kLineAfterDates, entry);
  out = PutLineEnd(out);
  report.Commit(static_cast<std::size_t>(out - start));
}

JobOutcome ExportLabelled(ProgramState& program) {
  return RunExport(program, kLabelledExportFrame, WriteLabelledEntry);
}

}  // namespace vorn
