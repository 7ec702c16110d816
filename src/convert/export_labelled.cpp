/*
 * Turns a list into a report of labelled lines. The shared export frame opens the files and calls
 * WriteLabelledEntry once for each entry, which reads the entry, assembles its whole block in
 * reserved output memory and then commits it. Text fields go out as whole character areas without
 * a look at their length bytes, so the bytes after a text appear in the report too.
 */
#include "convert/export_labelled.h"

#include "convert/date_picture.h"
#include "convert/export_frame.h"
#include "convert/fixed_copy.h"
#include "listfile/calendar.h"
#include "listfile/list_file.h"

namespace vorn {

namespace {

// Enough for any block: the text lines are fixed, the date lines at their longest.
constexpr std::size_t kMaxBlockSize = 512;

template <CountedText Field, std::size_t N>
char* PutTextLine(char* out, const char (&label)[N], const ListRecord& entry) {
  return PutLineEnd(PutCharacters<Field>(PutLiteral(out, label), entry));
}

template <std::size_t N>
char* PutDateLine(char* out, const char (&label)[N], Timestamp stamp) {
  return PutLineEnd(WriteDatePicture(PutLiteral(out, label), TimestampToCalendar(stamp)));
}

}  // namespace

void WriteLabelledEntry(InputFile& list, OutputFile& report, ListRecord& entry) {
  ReadEntry(list, entry);
  char* const start = report.Reserve(kMaxBlockSize);
  char* out = start;
  out = PutTextLine<kPhoneNumber>(out, "Phone Number: ", entry);
  out = PutTextLine<kSystemName>(out, "System Name: ", entry);
  out = PutTextLine<kSysopName>(out, "Sysop Name: ", entry);
  out = PutTextLine<kDescription>(out, "Description: ", entry);
  out = PutTextLine<kMaxModemSpeed>(out, "Max Modem Speed: ", entry);
  out = PutTextLine<kSoftware>(out, "Software: ", entry);
  out = PutDateLine(out, "First date recorded: ", entry.Stamp(kFirstDateRecorded));
  out = PutDateLine(out, "Last date edited: ", entry.Stamp(kLastDateEdited));
  out = PutTextLine<kAddedBy>(out, "Added by: ", entry);
  out = PutLineEnd(out);
  // The date lines vary in length, so kMaxBlockSize is reserved as an upper bound and only the
  // bytes really written are handed over.
  report.Commit(static_cast<std::size_t>(out - start));
}

JobOutcome ExportLabelled(ProgramState& program) {
  return RunExport(program, kLabelledExportFrame, WriteLabelledEntry);
}

}  // namespace vorn
