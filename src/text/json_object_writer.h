#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/output_file.h"
#include "text/code_page.h"
#include "text/iso_date.h"
#include "text/source_mark.h"

namespace vorn {

// An entry as the JSON object every JSON format writes: its members named as the CSV
// columns and in their order. It is lossless: an entry whose text fields hold only their
// text (what the write rule makes of it) has exactly the nine members; for any other, a
// tenth, "areas", carries each such field's whole area and length byte:
//
//   "areas":{"system":{"length":6,"area":"Harbor◙␀␀…"}}
//
// Texts are UTF-8 through the code page table, in which every byte is a printable
// character, so only the quote and the backslash are escaped; dates are ISO 8601.

// The longest object written: every text and every area at three bytes a byte, the names,
// the dates and the punctuation around them.
inline constexpr std::size_t kLongestJsonObject =
    2 * kTextCapacity * kLongestGlyph + 2 * kIsoDateSize + 512;
static_assert(kLongestJsonObject + 2 <= OutputFile::kBufferSize);

// An entry's object, without a line end, at `out` (room for kLongestJsonObject bytes, and
// the source's size when it has one); gives the end. With `left_out`, the object leaves out
// its "areas", for those who want the texts alone, and the columns whose areas it would have
// carried are stored there (bits as ColumnsBeyondTheirTexts gives them). With `source`, its
// members source and source_entry (entry `number` of that input) follow the nine, before
// "areas", so that every object begins with the same members.
char* PutJsonObject(char* out, const ListRecord& entry, unsigned* left_out = nullptr,
                    const SourceMark* source = nullptr, std::uint64_t number = 0) noexcept;
// The members of the source that JSON's objects carry for the entries of `input`, of the
// marks a sink keeps.
const SourceMark& MarkOfSource(SourceMarks& marks, const InputOfEntry& input);
// Each field of `left_out`, entry `number` of `input`, told of: a loss the user chose.
void TellAreasLeftOut(Warnings& warnings, std::string_view input, std::uint64_t number,
                      unsigned left_out);

}  // namespace vorn
