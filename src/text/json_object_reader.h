#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "listfile/warnings.h"
#include "text/entry_builder.h"

namespace vorn {

// An entry's JSON object read into the entry builder, whichever format carries it (a line
// of JSON Lines, an element of an array): members by name in any order, a missing member
// or null an absent value, a member that is no field of a list told of and passed over,
// "areas" giving fields their whole areas. Values passed over are checked all the same, as
// JSON.
class JsonObjectReader {
 public:
  // `names_entries`: a failure's message names the entry beside its line, for objects that
  // need not stand on lines of their own.
  JsonObjectReader(EntryBuilder& builder, Warnings& warnings, const std::string& subject,
                   bool names_entries = false)
      : builder_(builder), warnings_(warnings), subject_(subject), names_entries_(names_entries) {}

  // Reads `text`, one object with nothing but white space around it, into the builder,
  // which has begun the entry. `first_line` is the input's line the text begins on: a
  // failure raises 54 with the line it was met on. The first entry of an input whose
  // object names none of the fields raises 54 too: the input holds no entries of a list;
  // any later one is told of. `cut_short`: the input ends with the text, with no line end
  // after it, so that a failure at its end is an object cut short, 62.
  void Read(std::string_view text, std::uint64_t first_line, bool cut_short = false);

 private:
  class Parser;

  // A member passed over (no field's) or given again, told of each time: "the member
  // "NAME" `what`".
  void TellOfMember(Loss loss, std::string_view name, std::string_view what);

  EntryBuilder& builder_;
  Warnings& warnings_;
  const std::string& subject_;
  bool names_entries_;
  std::string detail_;  // of the last member told of
};

}  // namespace vorn
