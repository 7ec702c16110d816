#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/format.h"
#include "formats/raw/raw_likeness.h"
#include "formats/raw/text_line_reader.h"
#include "listfile/entry_stream.h"
#include "listfile/import_stamp.h"
#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "text/code_page.h"

namespace vorn {

// Raw text read as the old program read it: six lines an entry, each stored by the write
// rule of text fields; every entry carries the import's stamp as both dates and the
// program's own name as "added by". One reader serves both command lines, each with its
// own constructor.
class RawTextSource final : public EntrySource {
 public:
  // The old command line's /B:: the lines' bytes as they stand, cut to their fields without a word,
  // and the input read until it is at its end, tested after each group and never before the first,
  // so that an empty input is one group short.
  RawTextSource(InputFile& text, Timestamp stamp);
  // The new command line's: the same text read in `encoding` (in UTF-8 each line is cut to its
  // field by characters, never inside one) with what cannot be carried over told of; an empty input
  // holds no entry, a UTF-8 byte order mark at its start is no part of it, and bytes after a
  // Ctrl-Z that ends it are told of. The stamp is taken when the first entry needs it.
  //
  // Without an encoding the text's content decides it: a byte order mark says UTF-8, else the
  // first line that holds a byte from 80h on does, UTF-8 when it is UTF-8 and code page 437
  // when it is not, for it and every line after it. The lines before it are ASCII, which both
  // read alike, so that nothing written yet is read otherwise; bytes that are not UTF-8 after
  // the text was taken for UTF-8 are told of as such, with the -e that reads them. `found`
  // hears the encoding taken as soon as it is taken.
  RawTextSource(InputFile& text, ImportStamp& stamp, std::optional<TextEncoding> encoding,
                Warnings& warnings, EncodingFound* found = nullptr);

  bool HasNext() override;
  const ListRecord* Next() override;
  const std::string& name() const override { return text_.name(); }
  std::string WhereInputEnded() const override;
  bool StampsEveryEntry() const override { return true; }

 private:
  template <CountedText Field>
  bool ReadField();
  // A group of six simple lines taken at once; false, with nothing taken, when it is not.
  // With `ascii` a line holding a byte from 80h on is not simple. `cut` gets a bit for each
  // line longer than its field (bit i for the field of line i), cut to fit as the write rule
  // cuts it.
  bool TakeSimpleGroup(bool ascii, unsigned& cut);
  // Line `line` of the group (0 to 5) into its field, decoded from UTF-8 or taken as it
  // stands, what was lost told.
  bool ReadTold(std::size_t line);
  // The encoding the content shows, taken from now on, entry `entries_` deciding it (0: the
  // byte order mark).
  void Take(TextEncoding encoding);
  // What a line that is not UTF-8 tells.
  std::string NotUtf8Detail() const;

  InputFile& text_;
  TextLineReader reader_;
  ListRecord entry_;
  bool started_ = false;
  ImportStamp* stamp_ = nullptr;  // the modern reading's; the old one is set once for all
  TextEncoding encoding_ = TextEncoding::kCodePage437;
  bool undecided_ = false;         // read by its content, and all ASCII so far
  bool taken_by_content_ = false;  // its encoding taken from its content
  std::uint64_t taken_at_ = 0;     // the entry that showed it
  EncodingFound* found_ = nullptr;
  Warnings* warnings_ = nullptr;
  std::uint64_t entries_ = 0;
  bool end_told_ = false;
  std::size_t lines_of_entry_ = 0;  // of the modern reading's entry being read
  AreaFiller filler_;
  // A line's bytes before they are decoded: the widest field at four bytes a character.
  std::array<char, kAddedBy.capacity * 4> line_{};
};

std::unique_ptr<EntrySource> MakeRawTextSource(const Reading& reading);

}  // namespace vorn
