#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/job_context.h"
#include "app/modern_options.h"
#include "convert/conversion.h"

namespace vorn {

// The verbs of the new command line, a row each in one table (verb_table.cpp): the jobs
// (a conversion, --check, --diff, the help, the version, the lists of formats), and the
// stages of a conversion (--unique, --sort, --skip-damaged, --source). A row holds the verb's
// options, with their names, their values, their help and what each sets; what the verb goes with;
// and what it makes: a job of its own, or a stage of a conversion, one that sees each entry as it
// comes (convert/streaming_stage.h) or one that gathers them all. The parse, the help's option
// lines, the completion's list (--list-options) and the checks of what goes with what all
// read it: a new verb or stage is its row there, and the file that does its work.

enum class VerbId : std::uint8_t {
  kConvert,
  kCheck,
  kDiff,
  kUnique,
  kSort,
  kSkipDamaged,
  kSource,
  kListInputFormats,
  kListOutputFormats,
  kListOptions,
  kHelp,
  kVersion,
};

// Some of the verbs, as what an option or a stage goes with.
class VerbSet {
 public:
  constexpr VerbSet() = default;
  constexpr VerbSet(std::initializer_list<VerbId> verbs) {
    for (const VerbId verb : verbs) bits_ |= Bit(verb);
  }
  constexpr bool Has(VerbId verb) const { return (bits_ & Bit(verb)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }

 private:
  static constexpr std::uint32_t Bit(VerbId verb) {
    return std::uint32_t{1} << static_cast<unsigned>(verb);
  }
  std::uint32_t bits_ = 0;
};

// What a verb makes of a command line.
enum class Makes {
  kJob,             // a job of its own: the one of the line
  kStreamingStage,  // a stage of a conversion that sees each entry as it comes
  kGatheringStage,  // a stage of a conversion that gathers every entry before any goes on
};

// Whether an option takes a value: none; one, after "=" or as the next word; or one given
// only after "=" (--unique[=KEY]), which the option may go without.
enum class Arity { kNone, kValue, kValueAfterEquals };

// An option's value as given; nothing when it came without one.
using OptionValue = std::optional<std::string_view>;

struct OptionRow;
// Takes an option's value into the options: what is wrong with it, "" when nothing is.
using OptionSetter = std::string (*)(const OptionRow& option, OptionValue value,
                                     ModernOptions& options);

struct OptionRow {
  char short_name = 0;  // 0: none
  std::string_view long_name{};
  Arity arity = Arity::kNone;
  std::string_view value_name{};  // in the help: --from=FORMAT
  std::string_view operands{};    // in the help after it: --diff[=KEY] OLD NEW
  // Its words in the help, or the function that composes them (from the formats' table).
  std::string_view help{};
  std::string (*composed_help)() = nullptr;
  OptionSetter set = nullptr;
  // It names its row's verb: the line asks for that job or stage.
  bool names_verb = false;
  // The verbs it is taken with, one of which the line must ask for; none: its own row's.
  VerbSet goes_with{};
  // The formats of the output it goes with, by name, when it goes with some alone (--lf:
  // csv and tsv; --source: those of named values); none: whatever its verbs write. The job checks
  // it once it knows what it writes, from -t or the name of -o, before anything is opened.
  std::span<const std::string_view> writes{};
  // For the completion alone: not in the help, nor in the completion's list.
  bool hidden = false;

  std::string Named() const { return "--" + std::string(long_name); }
};

// The files a job takes, and what is said when they are not so many.
struct FileCount {
  std::size_t least = 0;
  std::size_t most = std::numeric_limits<std::size_t>::max();
  std::string_view wrong{};  // after the verb's option: "--diff compares two lists: ..."
};

// A job runs with the context of the line and gives the exit status; a stage is added to
// the conversion it is a stage of, and says what is wrong with its options ("" when nothing).
using JobRunner = int (*)(JobContext& job);
using StageAdder = std::string (*)(const ModernOptions& options, Conversion& conversion);

struct VerbRow {
  VerbId id;
  std::string_view name;
  Makes makes;
  // The first names the verb, but for the conversion's: the job of a line that names none.
  std::span<const OptionRow> options{};
  // A stage: the jobs it is a stage of, and the other stages that may stand beside it (two
  // stages go together where either's row says so).
  VerbSet goes_with{};
  FileCount files{};
  // --help and --version answer whatever else a line that parses asks for; the first of
  // them in the table answers. A word that does not parse (an unknown option, a format that
  // is none) is still a wrong line: a slip of the keyboard is not hidden behind the help.
  bool answers_any_line = false;
  JobRunner run = nullptr;   // a job
  StageAdder add = nullptr;  // a stage

  // The option that names the verb; nullptr for the conversion.
  const OptionRow* naming_option() const {
    return !options.empty() && options.front().names_verb ? &options.front() : nullptr;
  }
};

// Every verb, in the order of the help.
std::span<const VerbRow> VerbTable();
const VerbRow& VerbOf(VerbId id);

}  // namespace vorn
