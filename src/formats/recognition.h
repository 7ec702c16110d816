#pragma once

#include <string>
#include <string_view>

#include "formats/format.h"
#include "platform/input_file.h"

namespace vorn {

// How the format an input is read in was decided.
enum class DecidedBy {
  kOption,     // -f: an order, read as it says
  kExtension,  // the name's extension, a claim the content is checked against
  kContent,    // the first bytes, for a name without a known extension and standard input
};

struct InputFormat {
  const FormatDescription* format;
  DecidedBy decided_by;
  // The input holds nothing, or a byte order mark alone: no entry, whatever its format.
  bool empty = false;
};

// The format an input is recognised as from its first bytes: of every format's likeness,
// the plainest, a tie going to the format first in the table; nullptr when none is even
// perhaps the input's, or when it begins with the mark of another kind of file (an image,
// an archive, a program).
const FormatDescription* Recognize(const FirstBytes& first) noexcept;

// Whether `bytes` begin with the mark of another kind of file: an image, an archive, a
// program.
bool BeginsWithMark(std::string_view bytes) noexcept;

// What bytes of no format look like, for a message: "a PNG image", "zero bytes", "text".
std::string_view WhatBytesLookLike(std::string_view bytes) noexcept;

// The first bytes of an input, read (without consuming them) until they say enough.
FirstBytes ReadFirstBytes(InputFile& input);

// The format `input` (named `name` on the command line, "-" for standard input) is read in:
// `ordered` when -f gives one; else the extension's when the content is at least as much
// of it as of any other; else the content's. An empty input (or a text's byte order mark
// alone) is of whatever it is said to be. Raises 54, saying what the input looks like and the -f
// that would read it, for an input whose extension says otherwise than its content, whose content
// is of no format that is read, or that is the report.
InputFormat DecideFormat(const FormatDescription* ordered, std::string_view name, InputFile& input);
// The same decision, told rather than raised: false where DecideFormat would refuse the
// input. Its first bytes are read all the same (a read that fails still raises).
bool FormatIsDecided(const FormatDescription* ordered, std::string_view name, InputFile& input,
                     InputFormat& decided);

}  // namespace vorn
