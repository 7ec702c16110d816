#include "convert/check_inputs.h"

#include <utility>

#include "convert/input_reading.h"
#include "platform/numbered_error.h"

namespace vorn {

namespace {

constexpr std::string_view kWhereTheOutputGoes = "it is also where the output goes";

// 55 for `name`, an input that is `destination` and not the job's own.
[[noreturn]] void Refuse(const OutputDestination& destination, const std::string& name) {
  RaiseError(error::kFileAlreadyOpen, name,
             destination.standard_error ? kWhereStandardErrorGoes : kWhereTheOutputGoes);
}

std::pair<std::uint64_t, std::uint64_t> KeyOf(const FileIdentity& identity) noexcept {
  return {identity.device, identity.inode};
}

}  // namespace

CheckInputs::CheckInputs(std::vector<std::string> names,
                         std::vector<OutputDestination> destinations)
    : names_(std::move(names)), destinations_(std::move(destinations)) {
  RefuseDestinationsAmongThem();
}

CheckInputs::~CheckInputs() = default;

const OutputDestination* CheckInputs::DestinationOf(const FileIdentity& identity) const noexcept {
  for (const OutputDestination& destination : destinations_) {
    if (destination.identity == identity) return &destination;
  }
  return nullptr;
}

void CheckInputs::RefuseDestinationsAmongThem() const {
  const auto refuse_if_refused = [this](const FileIdentity& identity, const std::string& name) {
    const OutputDestination* destination = DestinationOf(identity);
    if (destination != nullptr && !destination->told_as_output) Refuse(*destination, name);
  };
  bool any = false;
  for (const OutputDestination& destination : destinations_) any |= !destination.told_as_output;
  if (!any) return;
  for (const std::string& name : names_) {
    if (name == "-") {
      const std::optional<FileIdentity> input = InputFile::IdentityOf("-");
      if (input) refuse_if_refused(*input, "standard input");
      continue;
    }
    const std::optional<NamedEntry> named = LookAt(name);
    if (!named) continue;
    refuse_if_refused(named->identity, name);
    if (named->kind != EntryKind::kFolder) continue;
    // Only the files beneath are read; each folder once, or a tree that holds itself is
    // walked for ever.
    std::map<std::pair<std::uint64_t, std::uint64_t>, bool> folders;
    FolderWalk walk(name);
    MetEntry entry;
    while (walk.Next(entry)) {
      if (entry.kind == EntryKind::kFolder &&
          !folders.emplace(KeyOf(entry.identity), true).second) {
        walk.PassOver();
      }
      if (entry.kind == EntryKind::kFile && entry.error == 0) {
        refuse_if_refused(entry.identity, entry.path);
      }
    }
  }
}

bool CheckInputs::MetBefore(const FileIdentity& identity, const std::string& name, CheckMet& met) {
  const auto [before, first] = met_.emplace(KeyOf(identity), name);
  if (first) return false;
  met.same_as = before->second;
  return true;
}

bool CheckInputs::Next(CheckMet& met) {
  if (walking_.walk && NextBeneath(met)) return true;
  while (next_ < names_.size()) {
    const std::string& name = names_[next_++];
    met = CheckMet{};
    from_walk_ = false;
    open_name_ = name;
    if (name == "-") {
      met.name = "standard input";
      return true;
    }
    met.name = name;
    const std::optional<NamedEntry> named = LookAt(name);
    if (!named) return true;  // the open tells why
    if (named->kind == EntryKind::kFolder) {
      walking_ = {std::make_unique<FolderWalk>(name), 0};
      folder_ = name;
      if (NextBeneath(met)) return true;
      continue;
    }
    if (const OutputDestination* destination = DestinationOf(named->identity)) {
      if (!destination->told_as_output) Refuse(*destination, name);
      met.subject = CheckSubject::kOutput;
      return true;
    }
    if (named->kind == EntryKind::kFile && MetBefore(named->identity, name, met)) {
      met.subject = CheckSubject::kSameFile;
    }
    return true;
  }
  return false;
}

bool CheckInputs::NextBeneath(CheckMet& met) {
  while (walking_.walk->Next(entry_)) {
    met = CheckMet{};
    met.name = entry_.path;
    met.kind = entry_.kind;
    from_walk_ = true;
    if (entry_.error != 0) {
      met.subject = CheckSubject::kNotRead;
      met.error = entry_.error;
    } else if (entry_.kind == EntryKind::kFolder) {
      if (!MetBefore(entry_.identity, entry_.path, met)) continue;  // entered
      walking_.walk->PassOver();
      met.subject = CheckSubject::kSameFolder;
    } else if (entry_.kind == EntryKind::kFile) {
      if (const OutputDestination* destination = DestinationOf(entry_.identity)) {
        if (!destination->told_as_output) Refuse(*destination, entry_.path);
        met.subject = CheckSubject::kOutput;
      } else if (MetBefore(entry_.identity, entry_.path, met)) {
        met.subject = CheckSubject::kSameFile;
      }
    } else {
      met.subject = CheckSubject::kNotOpened;
      met.link_target = entry_.link_target;
    }
    ++walking_.told;
    return true;
  }
  const bool nothing_told = walking_.told == 0;
  walking_ = {};
  if (!nothing_told) return false;
  met = CheckMet{};
  met.name = folder_;
  met.subject = CheckSubject::kEmptyFolder;
  met.kind = EntryKind::kFolder;
  return true;
}

InputFile CheckInputs::Open() {
  if (from_walk_) {
    InputFile file = walking_.walk->OpenFile(entry_);
    // Listed as a file, and another kind by the time it is opened: a FIFO would be waited on.
    if (!file.is_regular()) {
      RaiseError(error::kPathFileAccess, entry_.path,
                 "a file when its folder was listed, and no longer one");
    }
    file.RefuseChangeWhileRead();
    return file;
  }
  if (open_name_ == "-") return InputFile::StandardInput();
  InputFile file = InputFile::Open(open_name_);
  // What was read of a file that changed meanwhile is no version of it.
  file.RefuseChangeWhileRead();
  return file;
}

bool CheckInputs::IsTheOutput(const InputFile& file) const {
  const OutputDestination* destination = DestinationOf(file.identity());
  if (destination == nullptr) return false;
  if (!destination->told_as_output) Refuse(*destination, file.name());
  return true;
}

}  // namespace vorn
