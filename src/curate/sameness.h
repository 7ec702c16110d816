#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listfile/list_record.h"
#include "text/columns.h"

namespace vorn {

// What makes two entries of two lists the same: all their bytes, or (--diff --texts) only
// what a reader sees of them, each text as its length byte gives it but for the blanks that
// end it, and the two dates; not the length bytes of texts alike, the filler after a text,
// nor the bytes of an area past it (what a list loses on its way through CSV and back).
enum class Sameness { kBytes, kTexts };

// The columns that differ between two entries: by bytes, a text's length byte or any byte
// of its area, a date's stamp; by texts, the text or the moment.
using ChangedColumns = std::bitset<kColumnCount>;
ChangedColumns ChangedBetween(const ListRecord& before, const ListRecord& after,
                              Sameness sameness) noexcept;
// What of column `column` (a Column's index) entries are told alike or changed by: by bytes,
// a text's length byte and its whole area; by texts, the text as a reader sees it; a date's
// stamp either way. Two entries differ in a column where these differ.
std::string_view ComparedOf(const ListRecord& entry, std::size_t column,
                            Sameness sameness) noexcept;

// What entries that are the same share: their order (negative, zero or positive), the
// same for every pair of entries whatever path compares them, and a hash of what they
// hold, equal for entries that are the same, that puts them together before they are
// compared. The hash is never 0, which those who keep one take for "not yet taken".
int CompareContent(const ListRecord& a, const ListRecord& b, Sameness sameness) noexcept;
std::uint64_t ContentHash(const ListRecord& entry, Sameness sameness) noexcept;

}  // namespace vorn
