// What an input is, told from its first bytes. The first byte of an input, modulo 2, says
// what the rest is:
//   0  any bytes, given as standard input would give them and under the name of every
//      extension: each decision is a format that is read, or a refusal with 54, and what is
//      recognised from the content is what the decision for a name without an extension is;
//      and the same bytes given by a pipe at a pace the bytes choose (reads of 1 to 300
//      bytes, read on until EnoughToTell or a buffer is full, as InputFile::PeekUntil reads)
//      give the very first bytes the file gives, so that every decision is the same;
//   1  entries, each 173 bytes of the input made plausible (every length byte within its
//      area, not zero bytes only), written by each writer whose output has a mark of its
//      own (the list, the old raw text, the new raw text in UTF-8 and in code page 437, the
//      report, CSV, TSV, JSON Lines, the JSON array): the output must be recognised as what
//      wrote it (TSV as CSV, parted by tabs), and taken for it under a name that says so
//      (unless it is of another kind, as its first bytes make it: a mark, or UTF-16).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/csv/csv_sink.h"
#include "formats/json/json_sink.h"
#include "formats/jsonl/jsonl_sink.h"
#include "formats/list/list_format.h"
#include "formats/raw/raw_sink.h"
#include "formats/recognition.h"
#include "formats/recognition_looks.h"
#include "formats/registry.h"
#include "formats/report/report_sink.h"
#include "formats/tsv/tsv_sink.h"
#include "fuzz_support.h"
#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"

namespace {

using vorn::fuzzing::Check;
using vorn::fuzzing::MemoryFile;

// The format decided for the bytes of `file` under `name`; nullptr when refused with 54.
const vorn::FormatDescription* Decided(const MemoryFile& file, const std::string& name) {
  vorn::InputFile input = vorn::InputFile::Open(file.path(), name);
  try {
    const vorn::InputFormat format = vorn::DecideFormat(nullptr, name, input);
    Check(format.format != nullptr && vorn::Reads(*format.format), "a format not read decided");
    return format.format;
  } catch (const vorn::NumberedError& failure) {
    Check(failure.number() == vorn::error::kBadFileMode, "refused with a number other than 54");
    return nullptr;
  }
}

// The first bytes a pipe gives when its reads come at a pace the bytes choose, against the
// file's.
void CheckPaceChangesNothing(const MemoryFile& file, std::string_view bytes) {
  std::minstd_rand pace(static_cast<std::uint32_t>(std::hash<std::string_view>{}(bytes)));
  const std::size_t most = std::min(bytes.size(), vorn::InputFile::kBufferSize);
  std::size_t read = 0;
  do {
    read = std::min(most, read + 1 + pace() % 300);
  } while (read < most && !vorn::EnoughToTell(bytes.substr(0, read)));
  vorn::FirstBytes piped{bytes.substr(0, read), read == bytes.size()};
  if (const std::optional<std::size_t> step = vorn::StepThatTells(piped.bytes)) {
    piped = {piped.bytes.substr(0, *step), false};
  }
  vorn::InputFile input = vorn::InputFile::Open(file.path());
  const vorn::FirstBytes filed = vorn::ReadFirstBytes(input);
  Check(piped.bytes == filed.bytes && piped.whole == filed.whole,
        "a pipe's pace changes the bytes the decision is made on");
}

void FuzzAnyBytes(std::string_view bytes) {
  static MemoryFile file;
  file.Replace(bytes);
  const vorn::FormatDescription* by_content = Decided(file, "NONAME");
  {
    vorn::InputFile input = vorn::InputFile::Open(file.path());
    const vorn::FirstBytes first = vorn::ReadFirstBytes(input);
    Check(first.bytes.size() <= vorn::InputFile::kBufferSize, "more than a buffer looked at");
    const vorn::FormatDescription* seen = vorn::Recognize(first);
    if (!bytes.empty() && seen != nullptr && vorn::Reads(*seen)) {
      Check(by_content == seen, "the content decided otherwise than it is recognised");
    }
  }
  for (const vorn::FormatDescription& format : vorn::Formats()) {
    for (const std::string_view extension : format.extensions) {
      const vorn::FormatDescription* decided = Decided(file, "INPUT" + std::string(extension));
      // A claim is held or refused, never turned into another format.
      Check(decided == nullptr || decided == &format, "an extension read as another format");
    }
  }
  CheckPaceChangesNothing(file, bytes);
}

// An entry of the input's next 173 bytes, made plausible.
vorn::ListRecord PlausibleEntry(const std::uint8_t* bytes) {
  vorn::ListRecord entry;
  std::copy_n(bytes, vorn::kEntrySize, entry.bytes.begin());
  for (const vorn::CountedText& field : vorn::kTextFields) {
    entry.SetLengthByte(field,
                        static_cast<std::uint8_t>(entry.LengthByte(field) % (field.capacity + 1)));
  }
  entry.bytes[vorn::kPhoneNumber.characters()] |= 1;  // not zero bytes only
  // Nor laid out as the old raw text is, line ends where the second field's length byte
  // stands: no list holds that (LooksLikeList).
  if (entry.bytes[20] == '\r' && entry.bytes[21] == '\n') entry.bytes[20] = ' ';
  return entry;
}

// What `Sink` writes of `entries` is `format_name`'s by its content, and `written_as`'s when
// its name claims that (TSV is CSV by its content alone).
template <typename Sink, typename... Arguments>
void CheckWrittenIsTaken(const std::vector<vorn::ListRecord>& entries, std::string_view format_name,
                         std::string_view written_as, Arguments&&... arguments) {
  static MemoryFile file;
  {
    vorn::OutputFile out(file.OpenForWriting(), "written");
    Sink sink(out, arguments...);
    for (const vorn::ListRecord& entry : entries) sink.Write(entry);
    sink.Finish();
    out.Close();
  }
  vorn::InputFile input = vorn::InputFile::Open(file.path());
  const vorn::FirstBytes first = vorn::ReadFirstBytes(input);
  // Text that happens to begin with another kind's mark is that kind's, by the rule.
  const vorn::FormatDescription* expected =
      vorn::IsOfAnotherKind(first.bytes) ? nullptr : vorn::FormatNamed(format_name);
  const vorn::FormatDescription* seen = vorn::Recognize(first);
  if (seen != expected) {
    std::fprintf(stderr, "written as %.*s, recognised as %.*s\n",
                 static_cast<int>(format_name.size()), format_name.data(),
                 seen != nullptr ? static_cast<int>(seen->name.size()) : 4,
                 seen != nullptr ? seen->name.data() : "none");
    vorn::fuzzing::Fail("written text recognised as another format");
  }
  if (expected == nullptr) return;
  std::string refusal;
  const vorn::InputFormat claimed = vorn::DecideFrom(vorn::FormatNamed(written_as), first, refusal);
  if (claimed.format != vorn::FormatNamed(written_as)) {
    std::fprintf(stderr, "written as %.*s, refused under its name: %s\n",
                 static_cast<int>(written_as.size()), written_as.data(), refusal.c_str());
    vorn::fuzzing::Fail("written text refused under the name of what wrote it");
  }
}

template <typename Sink, typename... Arguments>
void CheckWrittenIsRecognised(const std::vector<vorn::ListRecord>& entries,
                              std::string_view format_name, Arguments&&... arguments) {
  CheckWrittenIsTaken<Sink>(entries, format_name, format_name,
                            std::forward<Arguments>(arguments)...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    FuzzAnyBytes({reinterpret_cast<const char*>(data + 1), size - 1});
    return 0;
  }
  std::vector<vorn::ListRecord> entries;
  for (std::size_t at = 1; at + vorn::kEntrySize <= size; at += vorn::kEntrySize) {
    entries.push_back(PlausibleEntry(data + at));
  }
  if (entries.empty()) return 0;
  vorn::Warnings& none = vorn::Warnings::None();
  CheckWrittenIsRecognised<vorn::ListSink>(entries, "list");
  CheckWrittenIsRecognised<vorn::OldRawTextSink>(entries, "raw");
  CheckWrittenIsRecognised<vorn::RawTextSink>(entries, "raw", vorn::TextEncoding::kUtf8, false,
                                              none);
  CheckWrittenIsRecognised<vorn::RawTextSink>(entries, "raw", vorn::TextEncoding::kCodePage437,
                                              false, none);
  CheckWrittenIsRecognised<vorn::ReportSink>(entries, "report", vorn::TextEncoding::kUtf8, false);
  CheckWrittenIsRecognised<vorn::CsvSink>(entries, "csv", none);
  CheckWrittenIsTaken<vorn::TsvSink>(entries, "csv", "tsv", none);
  CheckWrittenIsRecognised<vorn::JsonlSink>(entries, "jsonl");
  CheckWrittenIsRecognised<vorn::JsonSink>(entries, "json");
  return 0;
}
