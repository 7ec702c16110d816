// What the writers of raw text and of the report send a terminal: in code page 437 every
// byte of a field that a terminal would act on is shown as "?", and the line ends the
// format writes stand; to anything else, and in UTF-8, the bytes are what they always are.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "formats/raw/raw_sink.h"
#include "formats/report/report_sink.h"
#include "support/entry_bytes.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using testing::EntryBytes;
using testing::EntryFields;
using testing::RawGroup;
using testing::ReadFile;
using testing::TempDir;

// A field that would set the window's title and clear the screen, and one of the other
// controls: C0 (a tab and a line end among them), DEL, and 80h to 9Fh (9Bh is an eight-bit
// CSI), beside code page 437's letters and box drawing from A0h on, which stand.
EntryFields Hostile() {
  EntryFields fields;
  fields.phone = "1\t2\r\n3";
  fields.system = "\x1b]0;X\a\x1b[2J";
  fields.sysop = "\x7f\x80\x9b\x9f\xa0\xc9\xfe";
  return fields;
}
const std::string kSystemShown = "?]0;X??[2J";

enum class Writer { kRaw, kReport };

// What `writer` writes of the entry with `fields`.
std::string Written(Writer writer, const EntryFields& fields, TextEncoding encoding,
                    bool terminal) {
  static const TempDir dir;
  const std::string path = (dir / "out").string();
  {
    OutputFile out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), "out");
    std::unique_ptr<EntrySink> sink;
    if (writer == Writer::kRaw) {
      sink = std::make_unique<RawTextSink>(out, encoding, terminal, Warnings::None());
    } else {
      sink = std::make_unique<ReportSink>(out, encoding, terminal);
    }
    ListRecord entry;
    const std::string bytes = EntryBytes(fields);
    std::memcpy(entry.bytes.data(), bytes.data(), entry.bytes.size());
    const std::string input = "list";  // the sink keeps the name
    sink->BeginInput(input, false);
    sink->Write(entry);
    sink->Finish();
    out.Close();
  }
  return ReadFile(path);
}

TEST(TextOnATerminal, ShowsCodePage437sControlBytesAsQuestionMarks) {
  EntryFields shown = Hostile();
  shown.phone = "1?2??3";
  shown.system = kSystemShown;
  shown.sysop = "????\xa0\xc9\xfe";
  EXPECT_EQ(Written(Writer::kRaw, Hostile(), TextEncoding::kCodePage437, true), RawGroup(shown));
  const std::string report = Written(Writer::kReport, Hostile(), TextEncoding::kCodePage437, true);
  EXPECT_EQ(report.substr(0, report.find("First date")),
            "Phone Number: 1?2??3\nSystem Name: " + kSystemShown +
                "\nSysop Name: ????\xa0\xc9\xfe\nDescription: A test board\n"
                "Max Modem Speed: 2400\nSoftware: TestWare\n");
  EXPECT_TRUE(report.ends_with("Added by: Tester\n\n")) << report;
}

TEST(TextOnATerminal, ElsewhereAndInUtf8TheBytesAreWhatTheyAlwaysAre) {
  // Not a terminal: code page 437 as stored.
  EXPECT_EQ(Written(Writer::kRaw, Hostile(), TextEncoding::kCodePage437, false),
            RawGroup(Hostile()));
  const std::string report = Written(Writer::kReport, Hostile(), TextEncoding::kCodePage437, false);
  EXPECT_NE(report.find("\nSystem Name: \x1b]0;X\a\x1b[2J\n"), std::string::npos) << report;
  // UTF-8 has a glyph for every control byte, on a terminal or not: ← for ESC, • for BEL.
  for (const Writer writer : {Writer::kRaw, Writer::kReport}) {
    const std::string utf8 = Written(writer, Hostile(), TextEncoding::kUtf8, true);
    EXPECT_EQ(utf8, Written(writer, Hostile(), TextEncoding::kUtf8, false));
    EXPECT_NE(utf8.find("\u2190]0;X\u2022\u2190[2J"), std::string::npos) << utf8;
  }
}

}  // namespace
}  // namespace vorn
