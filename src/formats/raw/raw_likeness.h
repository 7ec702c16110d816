#pragma once

#include "formats/format.h"

namespace vorn {

// How plainly an input's first bytes are raw text: plainly when its first group's line ends
// stand where a writer puts them (at the end of each field's whole area: the old writer's
// bytes, the new one's characters in UTF-8), or when its first group fits the fields and its
// first line is of one column; perhaps when the group fits and is no table; possibly, for an
// extension's claim, when its lines end in CR LF and it is text.
Likeness LooksLikeRawText(const FirstBytes& first) noexcept;

}  // namespace vorn
