// Where each entry came from, as the sinks write it when asked (Writing::with_source) and as
// the stages hand it on: the mark is made once an input, from the input and number each
// entry is handed with, never from a name's place in memory; and the damaged entries a
// filter leaves out are counted a reading of an input each.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/damaged_entry_filter.h"
#include "convert/streaming_stage.h"
#include "formats/format.h"
#include "formats/registry.h"
#include "fuzz_support.h"
#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "support/entry_bytes.h"
#include "text/code_page.h"

namespace vorn {
namespace {

ListRecord Entry(std::string_view phone) {
  const std::string bytes = testing::EntryBytes({.phone = std::string(phone)});
  ListRecord entry;
  std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());
  return entry;
}

// What `format` writes with the source of each entry, as `feed` hands the entries to its sink.
template <typename Feed>
std::string WrittenWithSource(std::string_view format, const Feed& feed) {
  fuzzing::MemoryFile file;
  {
    OutputFile out(file.OpenForWriting(), "written");
    const std::unique_ptr<EntrySink> sink =
        FormatNamed(format)->make_sink({.output = out,
                                        .encoding = TextEncoding::kUtf8,
                                        .terminal = false,
                                        .warnings = Warnings::None(),
                                        .formula_guard = true,
                                        .tell = {},
                                        .with_source = true});
    feed(*sink);
    sink->Finish();
    out.Close();
  }
  return file.Contents();
}

// The name of each input is kept where the job keeps it, and a new input's may stand just
// where the last one's stood (the job opens each in the same place): each still has its own.
// An entry handed on with its place in another input (a stage left some out, a gathering
// stage hands them on in its order) is marked with that input and number, standard input
// (named "standard input") among them.
TEST(SourceColumns, EachEntryIsMarkedWithTheInputAndNumberItIsHandedWith) {
  const auto feed = [](EntrySink& sink) {
    std::string name = "first.bbs";
    sink.BeginInput(name, false);
    sink.Write(Entry("555-0101"));
    name = "second.bbs";  // the same string, another input
    sink.BeginInput(name, false);
    sink.Write(Entry("555-0102"));
    const std::string standard = "standard input";
    sink.BeginInput(standard, false, true);
    sink.Write(Entry("555-0103"));
    sink.NextIsEntryOf(standard, 7, true);
    sink.Write(Entry("555-0104"));
    const std::string other = "other.bbs";
    sink.NextIsEntryOf(other, 3);
    sink.Write(Entry("555-0105"));
    sink.NextIsEntryOf(standard, 9, true);
    sink.Write(Entry("555-0106"));
  };
  const std::vector<std::string> expected = {"second.bbs 1", "- 1", "- 7", "other.bbs 3", "- 9"};
  struct Case {
    std::string format;
    std::string first;  // the first entry's mark, then each of `expected` likewise
    std::string (*mark)(const std::string& name, const std::string& number);
  };
  const Case cases[] = {
      {"csv", ",first.bbs,1\r\n",
       [](const std::string& name, const std::string& number) {
         return "," + (name == "-" ? "standard input" : name) + "," + number + "\r\n";
       }},
      {"tsv", "\tfirst.bbs\t1\r\n",
       [](const std::string& name, const std::string& number) {
         return "\t" + (name == "-" ? "standard input" : name) + "\t" + number + "\r\n";
       }},
      {"jsonl",
       R"("source":"first.bbs","source_entry":1})"
       "\n",
       [](const std::string& name, const std::string& number) {
         return R"("source":")" + (name == "-" ? "standard input" : name) + R"(","source_entry":)" +
                number + "}\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string written = WrittenWithSource(c.format, feed);
    std::size_t at = written.find(c.first);
    ASSERT_NE(at, std::string::npos) << written;
    for (const std::string& each : expected) {
      const std::size_t space = each.find(' ');
      const std::string mark = c.mark(each.substr(0, space), each.substr(space + 1));
      const std::size_t found = written.find(mark, at);
      ASSERT_NE(found, std::string::npos) << mark << " in\n" << written;
      at = found + mark.size();
    }
    EXPECT_EQ(at, written.size()) << written;
  }
}

// A name no file system opens, too long for a line with it to fit the output's buffer, is
// refused before anything of its entry is written, rather than written past the buffer.
TEST(SourceColumns, ANameTooLongForTheBufferIsRefused) {
  for (const std::string format : {"csv", "jsonl", "json"}) {
    SCOPED_TRACE(format);
    ErrorNumber refused = 0;
    const std::string written = WrittenWithSource(format, [&](EntrySink& sink) {
      static const std::string name(OutputFile::kBufferSize, 'n');
      sink.BeginInput(name, false);
      try {
        sink.Write(Entry("555-0101"));
      } catch (const NumberedError& failure) {
        refused = failure.number();
      }
    });
    EXPECT_EQ(refused, error::kBadFileName);
    EXPECT_EQ(written.find("555-0101"), std::string::npos);
  }
}

// Damaged entries are counted a reading of an input each, however the inputs' names are
// kept: a name read on ("-" twice) and a new input in the old one's place each count apart.
TEST(SourceColumns, DamagedEntriesAreCountedAReadingEach) {
  fuzzing::MemoryFile file;
  OutputFile out(file.OpenForWriting(), "written");
  const std::unique_ptr<EntrySink> sink =
      FormatNamed("jsonl")->make_sink({.output = out,
                                       .encoding = TextEncoding::kUtf8,
                                       .terminal = false,
                                       .warnings = Warnings::None(),
                                       .formula_guard = true,
                                       .tell = {}});
  std::vector<std::unique_ptr<StreamingStage>> list;
  list.push_back(std::make_unique<DamagedEntryFilter>());
  EXPECT_TRUE(list.front()->Silences(Loss::kDamagedEntry));
  EXPECT_FALSE(list.front()->Silences(Loss::kTextCut));
  StreamingStages stages(list, *sink);
  ListRecord zeros;
  std::fill(zeros.bytes.begin(), zeros.bytes.end(), '\0');
  ListRecord past = Entry("555-0150");
  past.SetLengthByte(kSysopName, 250);
  std::string name = "-";
  for (const std::string each : {"-", "-", "again.bbs", "last.bbs"}) {
    name = each;
    stages.BeginInput(name, false);
    stages.Write(Entry("555-0101"));
    if (each != "last.bbs") stages.Write(each == "again.bbs" ? past : zeros);
    stages.Write(zeros);
  }
  EXPECT_EQ(stages.Told(),
            (std::vector<std::string>{"-: 2 damaged entries left out (the first: entry 2)",
                                      "-: 2 damaged entries left out (the first: entry 2)",
                                      "again.bbs: 2 damaged entries left out (the first: entry 2)",
                                      "last.bbs: 1 damaged entry left out (entry 2)"}));
  out.Close();
}

}  // namespace
}  // namespace vorn
