#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listfile/import_stamp.h"
#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "text/code_page.h"
#include "text/columns.h"

namespace vorn {

// Builds an entry from the values a text format gives, each text stored by the write rule
// of text fields; what it does not give comes from the import: its stamp for a missing date,
// the program's own name for a missing "added by", an empty text for any other. A value
// given again takes the place of the one before. What cannot be carried over exactly (a
// text cut, a character without a byte, a fraction of a second) is told of once the entry
// is finished, field by field, and so is an area that makes a damaged entry (a length byte
// past its area, an entry of zero bytes only), as the list's own reader tells of it.
//
// A speed written as an integer with a fraction of zeros (2400.0, as a tool that holds the
// column as floating point writes it) is the integer, where the text as it stands would not
// fit the field: a text that fits is stored as it is, so nothing a writer of this program
// wrote is read otherwise.
class EntryBuilder {
 public:
  EntryBuilder(ImportStamp& stamp, Warnings& warnings, const std::string& subject)
      : stamp_(stamp), warnings_(warnings), subject_(subject) {}
  // The subject is kept by reference: it must outlive the builder.
  EntryBuilder(ImportStamp& stamp, Warnings& warnings, std::string&& subject) = delete;

  // A new entry, its `number` in the input, with no value given yet.
  void Begin(std::uint64_t number);
  // A text column's value follows in UTF-8, in pieces, through the filler; then EndText.
  AreaFiller& BeginText(Column column);
  void EndText();
  // A text column's value already in code page 437 and no longer than its field, given
  // once: the bytes of a simple field, stored as they are, of a format that has no areas.
  void SetFittingText(Column column, std::string_view cp437) {
    StoreText(entry_, FieldOf(column), cp437);
    given_.set(static_cast<std::size_t>(column));
  }
  // The same for a column the compiler knows: the fill of its field a few fixed stores.
  // `kBesideArea`: an area may follow, to be compared with the text, trailing blanks and all.
  template <Column C, bool kBesideArea = false>
  void SetFittingText(std::string_view cp437) {
    StoreText(entry_, FieldOf(C), cp437);
    given_.set(static_cast<std::size_t>(C));
    if constexpr (kBesideArea) text_result_[static_cast<std::size_t>(C)].characters = cp437.size();
  }
  // A date column's value (see ReadIsoDate); raises 54 when it is not a date, naming it as
  // a message shows a text from the data (and, for a count of seconds since 1970, the
  // writer's option that writes dates), and 6 for a moment a stamp cannot hold. `cut`: the
  // text is only the start of a longer one, which is no date.
  void SetDate(Column column, std::string_view text, bool cut = false);
  // The same for a date in the writers' own picture, of a year from 1902 to 2037; false,
  // storing nothing, for any other text, which SetDate then decides.
  bool SetQuickDate(Column column, std::string_view text) noexcept;
  // The column's value is absent after all (a JSON null), whatever was given before.
  void Forget(Column column);
  // A text field's whole area and its length byte, as a lossless format carries them,
  // between AreaBegins and AreaEnds. The field's text, given before or after, is compared
  // with the area's: where it stands for the same bytes as the area's text (the first
  // length byte's worth of the area), the area is stored; where it says otherwise, it is an
  // edit made beside the area, and the text is stored by the write rule in place of the
  // area, as though no area were given.
  void AreaBegins(Column column);
  AreaFiller& BeginArea(Column column);
  void EndArea();
  void SetLengthByte(Column column, unsigned length_byte);
  void AreaEnds(Column column);
  // Whether the column's area is given, so far.
  bool AreaGiven(Column column) const noexcept {
    return area_given_[static_cast<std::size_t>(column)];
  }
  // The column's area is absent after all (an "areas" given again): its text, put aside
  // beside the area, is its value again.
  void ForgetArea(Column column);
  const ListRecord& Finish();
  // Whether the entry so far gives every column and loses nothing: Finish would give it as
  // it stands, without a word and without a reading of the clock.
  bool IsWhole() const noexcept {
    return (given_ | area_given_).all() && (text_lost_ & ~area_given_).none() &&
           (area_lost_ & area_given_).none() && unlike_area_.none() && fraction_.none() &&
           past_area_.none() &&
           !(area_given_[static_cast<std::size_t>(Column::kPhone)] && HoldsZerosOnly());
  }
  const ListRecord& entry() const noexcept { return entry_; }

  std::uint64_t number() const noexcept { return number_; }

 private:
  void Tell(const AreaFiller::Result& result, Column column);
  static bool LostSomething(const AreaFiller::Result& result) noexcept;
  // Whether the text put aside for `column` says otherwise than its area.
  bool UnlikeArea(std::size_t column) const;
  // The text put aside for `column` stored by the write rule, its area no longer given.
  void TextTakesAreasPlace(std::size_t column);
  // The speed's text, filled into `speed_room_` (room for more than its field): an integer
  // with a fraction of zeros that does not fit is the integer; then into `area`.
  void FitNumber(char* area);
  void TellDamage();
  bool HoldsZerosOnly() const noexcept;
  [[noreturn]] void Refuse(ErrorNumber number, Column column, const std::string& what) const;

  ImportStamp& stamp_;
  Warnings& warnings_;
  const std::string& subject_;
  ListRecord entry_;
  AreaFiller filler_;
  std::uint64_t number_ = 0;
  // Each column's value: a text in the entry's field, or a date; the field's area and length
  // byte; a text beside an area, put aside in `aside_` to be compared with it.
  std::bitset<kColumnCount> given_;
  std::bitset<kColumnCount> area_given_;
  std::bitset<kColumnCount> text_aside_;
  std::array<std::array<char, kAddedBy.capacity>, kColumnCount> aside_{};
  // What the text and the area of each column could not carry over exactly (the text's
  // is moot once an area takes its place), told once the entry is finished; which texts say
  // otherwise than their areas, and so take their places then; which dates lost a fraction
  // of a second. A text's result holds its length, to be compared with an area's text.
  std::array<AreaFiller::Result, kColumnCount> text_result_{};
  std::array<AreaFiller::Result, kColumnCount> area_result_{};
  std::bitset<kColumnCount> text_lost_;
  std::bitset<kColumnCount> area_lost_;
  std::bitset<kColumnCount> unlike_area_;
  std::bitset<kColumnCount> fraction_;
  // The fields whose areas were given a length byte past them.
  std::bitset<kColumnCount> past_area_;
  Column current_ = Column::kPhone;
  char* current_area_ = nullptr;  // where the text being filled goes, for the speed's
  // The speed's text as it comes: longer than its field, so that 2400.0 is seen whole.
  static constexpr std::size_t kNumberRoom = 32;
  std::array<char, kNumberRoom> speed_room_{};
};

}  // namespace vorn
