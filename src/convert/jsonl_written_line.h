#pragma once

#include <string_view>

#include "convert/entry_text.h"

namespace vorn {

// A line of JSON Lines read the quick way, when it is one as the writer writes them: the
// nine members in their order, each a string without escapes, then perhaps "areas" with
// fields in column order. Gives false for any other line, which the full parser then reads
// from its start (the builder begun again); what it gives the builder is what the full
// parser would give it.
bool ReadWrittenLine(std::string_view line, EntryBuilder& builder);

}  // namespace vorn
