#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "formats/csv/csv_header.h"
#include "formats/csv/csv_simple_row.h"
#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "platform/input_file.h"
#include "text/entry_builder.h"
#include "text/formula_guard.h"
#include "text/iso_date.h"
#include "text/line_batches.h"

namespace vorn {

// CSV read by its header's names, in any column order: a column that is missing is an
// absent value, a column that is no field of a list is told of and passed over, and a
// header that names no field at all is refused. Fields are parted by commas, semicolons or
// tabs, whichever the header's first record names the most columns with (or the one the
// source is made with, TSV's tab). Rows end in LF, CR
// LF or a lone CR; quoted fields may hold separators, quotes and line breaks, but for fields
// parted by tabs, which are read as TSV is written (a quote begins a quoted field only where
// the field is quoted on its line and its text needs the quotes; see ReadRow). Every file
// starts with its header, and an empty line is no row; a row that is a header again (see
// CsvHeader) is told of, and the rows after it are read by its names; a byte order mark or
// a "sep=" line among the rows begins another file's text (`cat` of two files), the
// separator the one it declares. With `formula_guard`, a text that begins with apostrophes
// and then a character that starts a formula loses one apostrophe, the one the writer put
// there (see formula_guard.h).
//
// Columns named areas.FIELD.length and areas.FIELD.area (as Miller flattens the "areas" of
// JSON Lines) give a text field its length byte and whole area, as JSON Lines' areas do: an
// area is stored while the field's text, if given, stands for the area's text, and both
// empty are an area not given. Their cells are read as they stand, with no formula guard
// (no writer of CSV here writes them). A header that has them is read row by row, in line.
//
// The rows after the header come in batches whose simple rows (most rows of most files) are
// made into entries ahead, on worker threads; each is taken where a row begins at its
// line's start, and every other row is read here as it comes. Once a header again has
// changed the columns, the rows made ahead by the first header's are not taken.
class CsvSource final : public EntrySource {
 public:
  // `tab_parted`: the fields are parted by tabs, whatever the first line says (TSV); else
  // by the separator found from the first line, or declared on a line before it.
  CsvSource(InputFile& text, ImportStamp& stamp, Warnings& warnings, bool formula_guard = true,
            bool tab_parted = false);

  bool HasNext() override;
  const ListRecord* Next() override { return std::exchange(next_, nullptr); }
  const std::string& name() const override { return text_.name(); }

 private:
  // Where the bytes of the field being read go.
  enum class Target { kText, kDate, kLength, kArea, kName, kNowhere, kBeyond };

  void ReadHeader();
  // The first record of the header (its first line, and those a quoted name goes on over),
  // without its line end, taken out of the input into `first_line_` (up to the longest
  // line), to be read from there.
  void TakeFirstLine();
  // A byte order mark or a "sep=" line where a row would begin, passed over: another file's
  // text begins, whose first row may be a header of other columns.
  void PassOverAnotherFilesStart();
  void SkipEmptyLines();
  // The next row's entry; nullptr when the row was a header again, whose names the rows
  // after it are read by.
  const ListRecord* ReadEntry();
  // Reads one row, the header's or an entry's; false at the end of the input, before
  // any byte of a row.
  bool ReadRow(bool header);
  // The row's last field ended, the row `fields` long: what it lacks is told of.
  void EndRow(std::size_t fields, bool header);
  // An entry's row taken at once when it is simple (see SimpleRow): the row's entry stored
  // in the builder, or a header again, or nothing taken when it is not simple.
  enum class Simple { kEntry, kHeader, kNotSimple };
  Simple TakeSimpleRow();
  // The entry of a row made ahead, when one begins here; nullptr, with nothing taken, when
  // none does.
  const ListRecord* TakeMadeRow();
  // The input's bytes from where the reading stands (an empty view at its end), and past
  // them: the header from its first line taken out and then the input itself, the rows
  // through the batches.
  std::string_view Peek();
  void Consume(std::size_t count);
  // A field of a row parted by tabs that begins with a quote, read on from `i` in `chunk`:
  // true once it is known whether it is a quoted field (which is then stored), `i` at the
  // byte after it (a tab or line end, or a byte after a quote alone); false when the chunk
  // ends before that is known.
  bool ReadTabQuoted(std::string_view chunk, std::size_t& i, bool header);
  // The quoted field so read ends, `closed` by a quote alone before a tab, a line end or
  // the end of the input: its text stored, or the field as it stands.
  void TabQuotedEnds(bool closed, bool header);
  void BeginField(std::size_t index, bool header);
  void Append(std::string_view run);
  void EndField();
  void EndHeaderName();
  // A header's column that is no field, passed over: told, unless --source wrote it.
  void WarnColumnPassedOver(KeptName name);
  // What the area columns of an entry's row gave, stored once the row is known for an entry.
  void StoreAreas();
  // What a field of an entry's row does that shows: a date stored (which may raise) and the
  // fields beyond the header told of; held back while the row may still be a header again.
  void EndDate(Column column, std::string_view text, bool cut);
  void TellBeyond();
  void NoHeaderAgain();
  // The columns of the header read last, and what follows from them.
  CsvColumns& columns() noexcept { return header_.columns(); }
  void UseHeader();
  // A row read as a header again: from `line` on, its names are the columns.
  void ChangeHeader(CsvHeader&& again, std::uint64_t line);

  InputFile& text_;
  Warnings& warnings_;
  const bool tab_parted_;
  char separator_ = ',';
  bool formula_guard_;
  std::string first_line_;
  std::size_t first_line_at_ = 0;
  EntryBuilder builder_;
  std::optional<LineBatches> batches_;
  const LineBatches::Batch* batch_ = nullptr;
  std::size_t at_ = 0;                // in the batch
  std::size_t next_match_ = 0;        // the batch's first row made ahead at or after at_
  bool made_rows_taken_ = true;       // until a header again changes the columns
  const ListRecord* next_ = nullptr;  // the entry HasNext read
  // The header's columns that name fields, and the names it passed over: as little as
  // that, however wide the header.
  CsvHeader header_;
  std::size_t next_known_ = 0;  // the first known column at or after the field being read
  std::uint64_t row_line_ = 1;  // the line the row being read starts on
  bool header_read_ = false;
  bool ended_ = false;  // by a Ctrl-Z
  // The row being read begins a table anew: it follows an empty line, a byte order mark or a
  // "sep=" line, and may be a header of other columns.
  bool starts_anew_ = false;
  std::string beyond_detail_;  // what a row with fields beyond the header's is told with
  std::uint64_t rows_ = 0;
  std::uint64_t line_ = 1;
  // The field being read.
  Target target_ = Target::kNowhere;
  // A field of a row parted by tabs that begins with a quote: its bytes after the quote as
  // they stand, until it is known whether it is a quoted field; as long as a line at most.
  std::string tab_quoted_;
  std::string tab_unquoted_;
  bool tab_quote_pending_ = false;  // a quote that may close it, or be the first of two
  Column column_ = Column::kPhone;
  AreaFiller* filler_ = nullptr;
  GuardedFieldStart guarded_start_;
  NameInPieces name_;  // a header's column name, or a row's field that may be one
  // A date's text, as far as a date goes: a longer text is none.
  std::array<char, kLongestDateText> date_{};
  std::size_t date_length_ = 0;
  bool nonempty_ = false;
  bool row_has_value_ = false;  // some field of the row gives a column a value
  bool row_told_beyond_ = false;
  // An entry's row whose fields so far are all names: it may be a header again, read as one
  // beside the entry, what its fields do that shows held back.
  bool may_be_header_ = false;
  CsvHeader row_as_header_;
  bool row_as_header_begun_ = false;
  RowOfNames row_of_names_;
  struct HeldDate {
    Column column;
    std::array<char, kLongestDateText> text;
    std::size_t length;
    bool cut;
  };
  std::array<HeldDate, 2> held_dates_{};
  // The area columns of the row: each text field's length as written (a number a few
  // digits long: a longer text is none), and which areas were given a byte.
  static constexpr std::size_t kLongestLengthText = 16;
  struct GivenLength {
    std::array<char, kLongestLengthText> text;
    std::size_t length;
    bool cut;
  };
  std::array<GivenLength, kColumnCount> lengths_{};
  std::bitset<kColumnCount> length_given_;
  std::bitset<kColumnCount> area_given_;
  std::size_t held_date_count_ = 0;
  bool held_beyond_ = false;
};

// CSV of a list, plainly when the first line (after a "sep=" line declaring the separator)
// names a column.
Likeness LooksLikeCsv(const FirstBytes& first) noexcept;

std::unique_ptr<EntrySource> MakeCsvSource(const Reading& reading);

// TSV is read as CSV parted by tabs, whatever its first line would say of another
// separator: of it plainly when that line, so parted, names a column.
Likeness LooksLikeTabPartedCsv(const FirstBytes& first) noexcept;
std::unique_ptr<EntrySource> MakeTabPartedCsvSource(const Reading& reading);

}  // namespace vorn
