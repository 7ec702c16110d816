#include "app/curator_stages.h"

#include <optional>
#include <string_view>

#include "curate/entry_key.h"
#include "text/columns.h"
#include "text/message_text.h"

namespace vorn {

namespace {

// The key a curator's option names; nothing, with the line for the user in `wrong`, when
// it names none.
std::optional<EntryKey> KeyOf(std::string_view option, const std::string& names,
                              std::string& wrong) {
  if (names.empty()) return EntryKey::PhoneDigits();
  std::optional<EntryKey> key = EntryKey::Named(names);
  if (!key) {
    wrong = std::string(option)
                .append(" names no key: '")
                .append(OneLine(names))
                .append("' (phone_digits, ")
                .append(ColumnNameList())
                .append(
                    ", parted by commas; -FIELD descending, FIELD:f case-blind, FIELD:n a "
                    "number)");
  }
  return key;
}

}  // namespace

std::string AddUnique(const ModernOptions& options, Conversion& conversion) {
  std::string wrong;
  conversion.curation.unique = KeyOf("--unique", *options.unique, wrong);
  conversion.curation.keep = options.keep.value_or(Keep::kFirst);
  conversion.curation.show_doubles = options.show_doubles;
  conversion.curation.doubles_file = options.doubles;
  return wrong;
}

std::string AddSort(const ModernOptions& options, Conversion& conversion) {
  std::string wrong;
  conversion.curation.sort = KeyOf("--sort", *options.sort, wrong);
  return wrong;
}

}  // namespace vorn
