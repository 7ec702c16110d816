#include "app/modern_command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/command_line.h"
#include "text/message_text.h"

namespace vorn {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of a shorter text, which then does not match. An empty prefix matches
  // any text.
  return text.substr(0, prefix.size()) == prefix;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  return quoted.append(OneLine(text)).append(1, '\'');
}

// An option of the table, and the verb whose row holds it.
struct TableOption {
  const OptionRow* option = nullptr;
  const VerbRow* verb = nullptr;
};

// The long option `name` stands for, by its full name or an unambiguous beginning; a
// hidden one by its full name alone, so that it changes what no beginning means.
std::optional<TableOption> LongOption(std::string_view name, std::string& error) {
  std::optional<TableOption> found;
  for (const VerbRow& verb : VerbTable()) {
    for (const OptionRow& option : verb.options) {
      if (option.long_name == name) return TableOption{&option, &verb};
      if (option.hidden || !StartsWith(option.long_name, name)) continue;
      if (found) {
        error = "option " + Quoted("--" + std::string(name)) + " is ambiguous";
        return std::nullopt;
      }
      found = TableOption{&option, &verb};
    }
  }
  if (!found) error = "unrecognized option " + Quoted("--" + std::string(name));
  return found;
}

std::optional<TableOption> ShortOption(char name) {
  for (const VerbRow& verb : VerbTable()) {
    for (const OptionRow& option : verb.options) {
      if (option.short_name == name && name != 0) return TableOption{&option, &verb};
    }
  }
  return std::nullopt;
}

// An option as the line gave it, in the words of its long name: --unique=a.
std::string Shown(const OptionRow& option, OptionValue value) {
  std::string shown = option.Named();
  if (value) shown.append(1, '=').append(OneLine(*value));
  return shown;
}

// The options the line gives, each the first time, and what it asks for.
class Parse {
 public:
  explicit Parse(ParsedCommandLine& parsed) : parsed_(parsed) {}

  // Takes an option's value; false with the error set when it is wrong. One that asks other
  // than the same option given before is kept to be told as what does not go together.
  bool Take(const TableOption& found, OptionValue value) {
    const OptionRow& option = *found.option;
    ModernOptions& options = parsed_.options;
    const auto before = std::find_if(given_.begin(), given_.end(),
                                     [&](const Given& given) { return given.option == &option; });
    if (before == given_.end()) {
      parsed_.error = option.set(option, value, options);
      given_.push_back({&option, found.verb, Shown(option, value)});
      parsed_.given.push_back(&option);
      return parsed_.error.empty();
    }
    ModernOptions again = options;
    parsed_.error = option.set(option, value, again);
    if (parsed_.error.empty() && !(again == options) && twice_.empty()) {
      twice_ =
          option.Named() + " is given twice: " + before->shown + ", then " + Shown(option, value);
    }
    return parsed_.error.empty();
  }

  // What the options ask for: the job and its stages, checked against what each goes with;
  // false with the error set when they do not go together.
  bool Combine();

 private:
  struct Given {
    const OptionRow* option;
    const VerbRow* verb;
    std::string shown;
  };

  bool Named(const VerbRow& verb) const {
    return std::any_of(given_.begin(), given_.end(), [&](const Given& given) {
      return given.option->names_verb && given.verb == &verb;
    });
  }
  bool Asks(VerbSet verbs) const {
    if (verbs.Has(parsed_.job->id)) return true;
    return std::any_of(parsed_.stages.begin(), parsed_.stages.end(),
                       [&](const VerbRow* stage) { return verbs.Has(stage->id); });
  }
  bool Wrong(std::string error) {
    parsed_.error = std::move(error);
    return false;
  }
  // What an option that goes with `verbs`, none of which the line asks for, is told.
  std::string NotWith(const OptionRow& option, VerbSet verbs) const;
  // The job as an option names it: "--check".
  std::string JobNamed() const;

  ParsedCommandLine& parsed_;
  std::vector<Given> given_;
  std::string twice_;  // the first option given twice with two values
};

// "--texts goes with --diff", where each verb it goes with has an option of its own; else,
// as of -o with --check, "--output does not go with --check".
std::string Parse::NotWith(const OptionRow& option, VerbSet verbs) const {
  std::string named;
  bool each_named = true;
  for (const VerbRow& verb : VerbTable()) {
    if (!verbs.Has(verb.id)) continue;
    const OptionRow* naming = verb.naming_option();
    if (naming == nullptr) each_named = false;
    if (naming != nullptr) named += (named.empty() ? "" : " or ") + naming->Named();
  }
  if (each_named) return option.Named() + " goes with " + named;
  return option.Named() + " does not go with " + JobNamed();
}

std::string Parse::JobNamed() const {
  const OptionRow* job = parsed_.job->naming_option();
  return job != nullptr ? job->Named() : "a conversion";
}

bool Parse::Combine() {
  for (const VerbRow& verb : VerbTable()) {
    if (verb.answers_any_line && Named(verb)) {
      parsed_.job = &verb;
      return true;
    }
  }
  if (!twice_.empty()) return Wrong(twice_);
  const Given* job = nullptr;
  for (const Given& given : given_) {
    if (!given.option->names_verb || given.verb->makes != Makes::kJob) continue;
    if (job != nullptr) {
      return Wrong(job->option->Named() + " and " + given.option->Named() + " do not go together");
    }
    job = &given;
  }
  parsed_.job = job != nullptr ? job->verb : &VerbOf(VerbId::kConvert);
  for (const VerbRow& verb : VerbTable()) {
    if (verb.makes != Makes::kJob && Named(verb)) parsed_.stages.push_back(&verb);
  }
  for (const VerbRow* stage : parsed_.stages) {
    if (!stage->goes_with.Has(parsed_.job->id)) {
      return Wrong(stage->naming_option()->Named() + " does not go with " + JobNamed());
    }
    // Two stages go together where either row says so: a new stage's row is all it takes.
    for (const VerbRow* other : parsed_.stages) {
      if (other != stage && !stage->goes_with.Has(other->id) && !other->goes_with.Has(stage->id)) {
        return Wrong(stage->naming_option()->Named() + " and " + other->naming_option()->Named() +
                     " do not go together");
      }
    }
  }
  for (const Given& given : given_) {
    if (given.option->names_verb) continue;
    const VerbSet verbs =
        given.option->goes_with.empty() ? VerbSet{given.verb->id} : given.option->goes_with;
    if (!Asks(verbs)) return Wrong(NotWith(*given.option, verbs));
  }
  const FileCount& files = parsed_.job->files;
  const std::size_t count = parsed_.options.files.size();
  if (count < files.least || count > files.most) {
    return Wrong(parsed_.job->naming_option()->Named() + " " + std::string(files.wrong));
  }
  return true;
}

}  // namespace

bool UsesModernCommandLine(std::span<const std::string> arguments) {
  // Besides leaving a bare "vorn" to the old program, this keeps front() and begin() + 1 below
  // within the arguments.
  if (arguments.empty()) return false;
  const std::string command_line = BuildCommandLine(arguments);
  // A conversion switch written with a dash (-T:LIST.BBS) was answered with the banner and
  // the usage screen, and still is: no option of this command line looks like one.
  for (const std::string_view dashed : {"-T:", "-RT:", "-B:"}) {
    if (StartsWith(command_line, dashed)) return false;
  }
  // Asked before the test for a dash, because old switches such as -H and -VER begin with one too
  // and would be taken for options.
  if (MatchSwitch(command_line, kScreenSwitches) || MatchSwitch(command_line, kJobSwitches)) {
    return false;
  }
  // A lone "-" counts when it comes first, but not later: "vorn -" is modern, "vorn list.bbs -" is
  // not.
  if (StartsWith(arguments.front(), "-")) return true;
  // Files first and options after them (vorn list.bbs -t csv), as GNU's tools take them;
  // a lone "-" is standard input, no option.
  return std::any_of(arguments.begin() + 1, arguments.end(), [](const std::string& word) {
    return word.size() > 1 && word.front() == '-';
  });
}

ParsedCommandLine ParseModernCommandLine(std::span<const std::string> arguments) {
  ParsedCommandLine parsed;
  std::string& error = parsed.error;
  Parse parse(parsed);
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    if (options_ended || word == "-" || !StartsWith(word, "-")) {
      // No file has an empty name: an unset shell variable, most likely ("$list").
      if (word.empty()) {
        error = "an empty name for an input";
        return parsed;
      }
      parsed.options.files.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    if (StartsWith(word, "--")) {
      const std::string_view body = word.substr(2);
      const std::size_t equals = body.find('=');
      const std::optional<TableOption> found = LongOption(body.substr(0, equals), error);
      if (!found) return parsed;
      const OptionRow& option = *found->option;
      OptionValue value;
      if (equals != std::string_view::npos) {
        if (option.arity == Arity::kNone) {
          error = "option " + Quoted(option.Named()) + " doesn't allow an argument";
          return parsed;
        }
        value = body.substr(equals + 1);
      } else if (option.arity == Arity::kValue) {
        if (i + 1 == arguments.size()) {
          error = "option " + Quoted(option.Named()) + " requires an argument";
          return parsed;
        }
        value = arguments[++i];
      }
      if (!parse.Take(*found, value)) return parsed;
      continue;
    }
    // Short options, bundled: -qt csv, -tcsv.
    for (std::size_t j = 1; j < word.size(); ++j) {
      const std::optional<TableOption> found = ShortOption(word[j]);
      if (!found) {
        error = "invalid option -- " + Quoted(word.substr(j, 1));
        return parsed;
      }
      if (found->option->arity == Arity::kNone) {
        if (!parse.Take(*found, std::nullopt)) return parsed;
        continue;
      }
      std::string_view value = word.substr(j + 1);
      if (value.empty()) {
        if (i + 1 == arguments.size()) {
          error = "option requires an argument -- " + Quoted(word.substr(j, 1));
          return parsed;
        }
        value = arguments[++i];
      }
      if (!parse.Take(*found, value)) return parsed;
      break;
    }
  }
  parse.Combine();
  return parsed;
}

}  // namespace vorn
