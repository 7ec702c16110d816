// The import's reading of raw text against a plain model of its rules, byte by byte, on
// arbitrary bytes: the same lines, cut to the same widths, and the end found at the same
// place; then the same bytes read as the import reads them, whole groups at once where it
// can, giving the entries the model's lines make; and read as the new command line reads
// them, in either encoding, giving what each line read on its own gives, warnings and all;
// and read without an encoding, giving what the encoding its content shows gives (the
// model's: a byte order mark says UTF-8, else the first line whose decoded bytes hold one
// from 80h on, UTF-8 when they are UTF-8 and code page 437 when they are not).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "formats/raw/raw_source.h"
#include "formats/raw/text_line_reader.h"
#include "fuzz_support.h"
#include "listfile/list_record.h"
#include "platform/numbered_error.h"
#include "text/code_page.h"
#include "text/entry_builder.h"

namespace {

using vorn::fuzzing::Check;

// The rules of raw text, one byte at a time, with nothing done for speed.
class ModelReader {
 public:
  explicit ModelReader(std::string bytes) : bytes_(std::move(bytes)) {}

  bool AtEnd() const { return ended_ || at_ >= bytes_.size() || bytes_[at_] == 26; }
  // Once at the end: how many bytes follow the Ctrl-Z that ended the input.
  std::size_t AfterEnd() const {
    if (ended_) return bytes_.size() - at_;
    return at_ < bytes_.size() && bytes_[at_] == 26 ? bytes_.size() - at_ - 1 : 0;
  }

  // The whole line, or nothing when the input was already at its end.
  std::optional<std::string> ReadLine() {
    if (AtEnd()) return std::nullopt;
    std::string line;
    bool after_line_feed = false;
    while (at_ < bytes_.size()) {
      const char c = bytes_[at_++];
      if (c == '\0') {
        // Dropped, yet it parts a carriage return from a line feed before it.
        after_line_feed = false;
        continue;
      }
      if (c == 26) {
        ended_ = true;
        return line;
      }
      if (c == '\r' && !after_line_feed) {
        std::size_t next = at_;
        while (next < bytes_.size() && bytes_[next] == '\0') ++next;
        if (next < bytes_.size() && bytes_[next] == '\n') at_ = next + 1;
        return line;
      }
      after_line_feed = c == '\n';
      line.push_back(c);
    }
    return line;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

constexpr std::size_t kWidths[] = {20, 30, 30, 30, 4, 8};
constexpr vorn::CountedText kFields[] = {vorn::kPhoneNumber, vorn::kSystemName,    vorn::kSysopName,
                                         vorn::kDescription, vorn::kMaxModemSpeed, vorn::kSoftware};

// The six text fields of `entry`, areas and length bytes, against those of `expected`.
void CheckFields(const vorn::ListRecord& entry, const vorn::ListRecord& expected,
                 const char* failure) {
  for (const vorn::CountedText field : kFields) {
    Check(entry.Characters(field) == expected.Characters(field) &&
              entry.LengthByte(field) == expected.LengthByte(field),
          failure);
  }
}

// The import's entries, group by group, against the model's lines stored by the write rule.
void CheckEntries(const std::string& path, const std::string& bytes) {
  vorn::InputFile input = vorn::InputFile::Open(path);
  vorn::RawTextSource source(input, 0);
  ModelReader model(bytes);
  while (source.HasNext()) {
    const vorn::ListRecord* entry = source.Next();
    vorn::ListRecord expected;
    bool whole = true;
    for (const vorn::CountedText field : kFields) {
      const std::optional<std::string> line = model.ReadLine();
      if (!line) {
        whole = false;
        break;
      }
      vorn::StoreText(expected, field, std::string_view(*line).substr(0, field.capacity));
    }
    Check((entry != nullptr) == whole, "an entry ends elsewhere than the model's lines");
    if (entry == nullptr) return;
    CheckFields(*entry, expected, "an entry's field differs from the model's line");
    Check(source.HasNext() == !model.AtEnd(), "the end found elsewhere between entries");
  }
}

// The warnings a reading gives: what, for which entry and field.
class Recording final : public vorn::Warnings {
 public:
  void Warn(vorn::Loss loss, std::string_view, std::uint64_t entry, std::string_view field,
            std::string_view) override {
    told.emplace_back(loss, entry, std::string(field));
  }
  std::vector<std::tuple<vorn::Loss, std::uint64_t, std::string>> told;
};

constexpr std::size_t kDecodedBytes = vorn::kAddedBy.capacity * 4;

// What of a line is decoded from UTF-8: its first bytes, four for each character of the
// widest field, less a character the cut splits (the last lead byte among the last four, with
// fewer bytes after it than its character needs, goes with them).
std::string_view Decoded(const std::string& line) {
  std::string_view decoded = std::string_view(line).substr(0, kDecodedBytes);
  if (line.size() > kDecodedBytes) {
    for (std::size_t back = 1; back <= 4; ++back) {
      const auto byte = static_cast<unsigned char>(decoded[decoded.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;
      const std::size_t needed = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      if (needed > back) decoded.remove_suffix(back);
      break;
    }
  }
  return decoded;
}

// The encoding the model takes raw text read by its content to be; nothing for ASCII alone.
std::optional<vorn::TextEncoding> ContentEncoding(const std::string& bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return vorn::TextEncoding::kUtf8;
  ModelReader model(bytes);
  while (const std::optional<std::string> line = model.ReadLine()) {
    const std::string_view decoded = Decoded(*line);
    if (std::none_of(decoded.begin(), decoded.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      continue;
    }
    vorn::ListRecord scratch;
    vorn::AreaFiller filler;
    filler.Begin(vorn::BlankArea(scratch, vorn::kAddedBy), vorn::kAddedBy.capacity);
    filler.Append(decoded);
    return filler.Finish().not_utf8 ? vorn::TextEncoding::kCodePage437 : vorn::TextEncoding::kUtf8;
  }
  return std::nullopt;
}

// The new command line's reading, in `ordered` (nothing: by its content), against each of the
// model's lines decoded on its own in `encoding`: in UTF-8 Decoded() decoded into the field,
// and a cut, a character without a byte and bytes that are not UTF-8 told in that order.
void CheckModernEntries(const std::string& path, const std::string& bytes,
                        std::optional<vorn::TextEncoding> ordered, vorn::TextEncoding encoding) {
  vorn::InputFile input = vorn::InputFile::Open(path);
  vorn::ImportStamp stamp;
  Recording warnings;
  Recording expected_warnings;
  vorn::EncodingFound found;
  vorn::RawTextSource source(input, stamp, ordered, warnings, &found);
  // A byte order mark at the start of UTF-8 is no part of the text.
  const bool marked = encoding == vorn::TextEncoding::kUtf8 && bytes.starts_with("\xEF\xBB\xBF");
  ModelReader model(marked ? bytes.substr(3) : bytes);
  vorn::AreaFiller filler;
  Check(source.HasNext() == !model.AtEnd(), "the modern end found elsewhere before an entry");
  for (std::uint64_t number = 1; source.HasNext(); ++number) {
    const vorn::ListRecord* entry = source.Next();
    vorn::ListRecord expected;
    bool whole = true;
    for (std::size_t i = 0; i < std::size(kFields) && whole; ++i) {
      const vorn::CountedText field = kFields[i];
      const std::optional<std::string> line = model.ReadLine();
      whole = line.has_value();
      if (!whole) break;
      vorn::AreaFiller::Result result;
      if (encoding == vorn::TextEncoding::kUtf8) {
        filler.Begin(vorn::BlankArea(expected, field), field.capacity);
        filler.Append(Decoded(*line));
        result = filler.Finish();
        if (line->size() > kDecodedBytes) result.cut = true;
        vorn::SetTrimmedLength(expected, field);
      } else {
        vorn::StoreText(expected, field, std::string_view(*line).substr(0, field.capacity));
        result.cut = line->size() > field.capacity;
      }
      const std::string name(vorn::kColumnNames[i]);
      if (result.cut) expected_warnings.told.emplace_back(vorn::Loss::kTextCut, number, name);
      if (result.without_byte != 0) {
        expected_warnings.told.emplace_back(vorn::Loss::kNoByteForCharacter, number, name);
      }
      if (result.not_utf8) {
        expected_warnings.told.emplace_back(vorn::Loss::kNotUtf8, number, name);
      }
    }
    Check((entry != nullptr) == whole, "a modern entry ends elsewhere than the model's lines");
    Check(warnings.told == expected_warnings.told, "a modern reading tells other warnings");
    if (entry == nullptr) return;
    CheckFields(*entry, expected, "a modern entry's field differs from its line read alone");
    Check(source.HasNext() == !model.AtEnd(), "the modern end found elsewhere between entries");
  }
  // What follows the Ctrl-Z that ends the text is told of, once the end is found.
  if (model.AfterEnd() > 0) expected_warnings.told.emplace_back(vorn::Loss::kAfterEndOfText, 0, "");
  Check(warnings.told == expected_warnings.told, "the end of a modern reading tells otherwise");
  if (!ordered) {
    Check(found == ContentEncoding(bytes), "the content's encoding taken otherwise than the model");
  } else {
    Check(!found, "an encoding ordered told as taken from the content");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vorn::fuzzing::MemoryFile file;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  file.Replace(bytes);
  CheckEntries(file.path(), bytes);
  CheckModernEntries(file.path(), bytes, vorn::TextEncoding::kCodePage437,
                     vorn::TextEncoding::kCodePage437);
  CheckModernEntries(file.path(), bytes, vorn::TextEncoding::kUtf8, vorn::TextEncoding::kUtf8);
  // ASCII alone reads alike in both.
  CheckModernEntries(file.path(), bytes, std::nullopt,
                     ContentEncoding(bytes).value_or(vorn::TextEncoding::kUtf8));
  vorn::InputFile input = vorn::InputFile::Open(file.path());
  vorn::TextLineReader reader(input);
  ModelReader model(bytes);

  // As the import reads: whole groups of six lines, the end tested after each group.
  for (;;) {
    for (const std::size_t width : kWidths) {
      const std::optional<std::string> expected = model.ReadLine();
      std::string area(width, '?');
      try {
        area.resize(reader.ReadTextLine(area.data(), width));
      } catch (const vorn::NumberedError& failure) {
        Check(failure.number() == vorn::error::kInputPastEnd, "a failure other than 62");
        Check(!expected, "62 where a line was left");
        return 0;
      }
      Check(expected.has_value(), "a line read past the end");
      Check(area == expected->substr(0, width), "a line differs from the model");
    }
    Check(reader.AtEndOfInput() == model.AtEnd(), "the end found elsewhere");
    if (model.AtEnd()) return 0;
  }
}
