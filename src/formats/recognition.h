#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/format.h"
#include "listfile/entry_stream.h"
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

// The first bytes are looked at in steps: the first kFirstStep bytes, then each step twice
// the one before, up to a buffer. The decision is made on the first step that tells (some
// format is plainly of it, or it is of another kind), or on all the bytes a buffer holds
// when none does, or on the whole input when it ends first: the same bytes from a file and
// from a pipe, whatever the pace of the pipe.
//
// The first step holds the first group of raw text as a writer lays it out, in UTF-8 too:
// the first bytes some format's plainness is told by, so that a later mark never outranks
// the one a step tells.
inline constexpr std::size_t kFirstStep = 512;

// Whether `bytes`, the first bytes of an input, tell its format at once: some format is
// plainly of them, or they are of another kind (IsOfAnotherKind).
bool TellsAtOnce(std::string_view bytes) noexcept;
// The first step of `bytes` that tells; nothing when none does.
std::optional<std::size_t> StepThatTells(std::string_view bytes) noexcept;
// Whether the last step that `bytes` hold tells, so that a pipe need not be read on; the
// step the decision is made on is StepThatTells all the same.
bool EnoughToTell(std::string_view bytes) noexcept;
// The first bytes of an input, read (without consuming them) until a step tells, a buffer
// is full or the input ends, and cut to the step that tells.
FirstBytes ReadFirstBytes(InputFile& input);

// How plainly `first` is of `format`: the format's own likeness, except that a table whose
// first line names none of the fields is CSV's, perhaps (read as CSV it is refused by the
// CSV reader, in words that name the columns it would read).
Likeness LikenessOf(const FormatDescription& format, const FirstBytes& first) noexcept;

// The format an input is recognised as from its first bytes: of every format's likeness
// from perhaps on, the plainest, a tie going to the format first in the table; nullptr
// when none is perhaps the input's, or when it is of another kind.
const FormatDescription* Recognize(const FirstBytes& first) noexcept;

// The decision on an input's first bytes: `claimed` is what its extension says (nullptr:
// none, or standard input). The claimed format when the content is possibly of it and at
// least as much of it as of any other; else the content's. An empty input (or a byte order
// mark alone) is of whatever it is said to be, a list when nothing says. Where the input is
// refused, `refusal` says why (empty when it is not): what it looks like, and the -f that
// would read it.
InputFormat DecideFrom(const FormatDescription* claimed, const FirstBytes& first,
                       std::string& refusal);

// What a refused input looks like, as one short word that stays as it is, for scripts: the
// name of the format it is of ("jsonl", "report"; "csv" for a table whose first line names
// none of the columns), or for bytes of no format, what they are (WordForBytes).
std::string_view LooksLikeWord(const FirstBytes& first) noexcept;

// Why an input is refused: the words of its message, and what it looks like as a word.
struct Refusal {
  std::string words;
  std::string_view looks_like;
};

// The format `input` (named `name` on the command line, "-" for standard input) is read in:
// `ordered` when -f gives one, nothing read of it yet; else DecideFrom's. Raises 54 where
// DecideFrom refuses.
InputFormat DecideFormat(const FormatDescription* ordered, std::string_view name, InputFile& input);
// The same decision, told rather than raised: false where DecideFormat would refuse the
// input. Its first bytes are read all the same (a read that fails still raises).
bool FormatIsDecided(const FormatDescription* ordered, std::string_view name, InputFile& input,
                     InputFormat& decided);
// The same, with what the refusal says where there is one.
bool FormatIsDecided(const FormatDescription* ordered, std::string_view name, InputFile& input,
                     InputFormat& decided, Refusal& refusal);

// The source that reads an input in the format decided: for one that holds nothing or a byte
// order mark alone (by -f too), a source of no entry, whatever the format would make of it.
std::unique_ptr<EntrySource> MakeSource(const InputFormat& format, const Reading& reading);

}  // namespace vorn
