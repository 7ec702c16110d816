#include "app/modern_program_messages.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/error_trap.h"
#include "platform/numbered_error.h"
#include "platform/system_calls.h"
#include "text/message_text.h"

namespace vorn {

namespace {

// Warnings of one kind about one file that are shown one by one; the rest are counted.
constexpr std::uint64_t kWarningsShown = 3;

// Progress is looked at once in so many entries, so that a fast job seldom reads the clock:
// about as many as came in the last hundredth of a second, at most 1024 from a file. Entries
// that trickle in are each looked at; from a pipe or a terminal, where a burst may be
// followed by a trickle, at most 16 go by unlooked at. A job that shows no progress never
// looks.
constexpr std::uint64_t kMostEntriesBetweenLooksInAFile = 1024;
constexpr std::uint64_t kMostEntriesBetweenLooksInAStream = 16;
constexpr std::int64_t kMillisecondsBetweenLooks = 10;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

std::string WhereAndWhat(std::uint64_t entry, std::string_view field, std::string_view detail) {
  std::string text;
  if (entry > 0) text += "entry " + std::to_string(entry) + ", ";
  if (!field.empty()) text += std::string(field) + ": ";
  return text + std::string(detail);
}

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "20 fields of 5 entries hold bytes past their text that CSV does not carry (the first:
// entry 4, phone); JSON Lines carries every byte".
std::string HeldBy(const LossKind& kind, std::uint64_t fields, std::uint64_t entries,
                   std::uint64_t first_entry, std::string_view first_field) {
  const bool one = fields == 1;
  std::string first = "entry " + std::to_string(first_entry);
  if (!first_field.empty()) first.append(", ").append(first_field);
  return Counted(fields, "field", "fields") + " of " + Counted(entries, "entry", "entries") + " " +
         std::string(one ? kind.held_by_one : kind.held_by_many) + " (" +
         (one ? "" : "the first: ") + first + "); " + std::string(kind.carried_by);
}

}  // namespace

std::string ErrorLine(const NumberedError& failure) {
  std::string line = "vorn: ";
  if (!failure.subject().empty()) line += OneLine(failure.subject()) + ": ";
  line += ErrorText(failure.number());
  if (!failure.detail().empty()) line += " (" + MessageOnOneLine(failure.detail()) + ")";
  if (failure.system_error() != 0) {
    line += " (" + std::string(sys::ErrorDescription(failure.system_error())) + ")";
  }
  return line;
}

ModernMessages::ModernMessages(ErrorStream& err, const ModernOptions& options,
                               std::optional<std::uint64_t> total)
    : err_(err),
      quiet_(options.quiet),
      strict_(options.strict),
      tells_stages_(!options.quiet || options.show_doubles),
      total_(total),
      next_look_(err.ShowsProgress() ? 1 : kNever),
      most_between_looks_(kMostEntriesBetweenLooksInAFile) {}

ModernMessages::File& ModernMessages::FileNamed(std::string_view subject) {
  if (last_file_ < files_.size() && files_[last_file_].name == subject) return files_[last_file_];
  auto found = file_index_.find(subject);
  if (found == file_index_.end()) {
    files_.push_back({std::string(subject), {}});
    found = file_index_.emplace(std::string(subject), files_.size() - 1).first;
  }
  last_file_ = found->second;
  return files_[last_file_];
}

void ModernMessages::Warn(Loss loss, std::string_view subject, std::uint64_t entry,
                          std::string_view field, std::string_view detail) {
  if (strict_) {
    RaiseError(NumberedError(KindOf(loss).strict_number, 0, std::string(subject),
                             WhereAndWhat(entry, field, detail)));
  }
  if (quiet_) return;
  const LossKind& kind = KindOf(loss);
  Told& told = FileNamed(subject).kinds[static_cast<std::size_t>(loss)];
  if (++told.fields == 1) {
    told.first_entry = entry;
    told.first_field = field;
  }
  // An entry's fields are told one after the other.
  if (told.fields == 1 || entry != told.last_entry) ++told.entries;
  told.last_entry = entry;
  if (!kind.held_by_many.empty() || told.fields > kWarningsShown) return;
  err_.Print("vorn: " + OneLine(subject) + ": warning: " +
             MessageOnOneLine(WhereAndWhat(entry, field, detail)) + std::string(kind.consequence));
}

void ModernMessages::Summarize(bool quietly) {
  for (const LossKind& kind : kLossKinds) {
    for (const File& file : files_) {
      const Told& told = file.kinds[static_cast<std::size_t>(kind.loss)];
      std::string line = "vorn: " + OneLine(file.name) + ": warning: ";
      if (!kind.held_by_many.empty() && told.fields > 0) {
        line += HeldBy(kind, told.fields, told.entries, told.first_entry, told.first_field);
      } else if (kind.held_by_many.empty() && told.fields > kWarningsShown) {
        line += std::to_string(told.fields - kWarningsShown) + " more " + std::string(kind.plural);
      } else {
        continue;
      }
      if (quietly) {
        err_.PrintQuietly(line);
      } else {
        err_.Print(line);
      }
    }
  }
  files_.clear();
  file_index_.clear();
  last_file_ = 0;
}

void ModernMessages::Reading(const InputFile& input) {
  if (current_ != nullptr) done_bytes_ += current_->consumed();
  current_ = &input;
  most_between_looks_ =
      input.is_regular() ? kMostEntriesBetweenLooksInAFile : kMostEntriesBetweenLooksInAStream;
  if (next_look_ != kNever) next_look_ = std::min(next_look_, entries_ + most_between_looks_);
}

void ModernMessages::Confirm() {
  err_.ClearProgress();
  Summarize(false);
}

void ModernMessages::Finished(std::string_view) { err_.ClearProgress(); }

void ModernMessages::Tell(const std::string& line) {
  if (!quiet_) err_.Print("vorn: " + line);
}

void ModernMessages::TellOfStage(const std::string& line) {
  if (tells_stages_) err_.Print("vorn: " + line);
}

void ModernMessages::PassedOver(const NumberedError& failure, std::uint64_t entries) {
  err_.ClearProgress();
  std::string line = ErrorLine(failure) + "; passed over";
  if (entries == 1) line += " after its first entry";
  if (entries > 1) line += " after its first " + std::to_string(entries) + " entries";
  err_.Print(line);
}

void ModernMessages::Look() {
  const std::int64_t now = err_.Elapsed();
  const std::uint64_t came = entries_ - looked_at_;
  // The clock is a coarse one: while it shows no time passing, the gap doubles.
  const std::int64_t spent = now - looked_at_time_;
  const std::uint64_t gap =
      spent <= 0 ? 2 * came : came * kMillisecondsBetweenLooks / static_cast<std::uint64_t>(spent);
  next_look_ = entries_ + std::clamp<std::uint64_t>(gap, 1, most_between_looks_);
  looked_at_ = entries_;
  looked_at_time_ = now;
  if (!err_.ProgressDue()) return;
  const std::uint64_t bytes = done_bytes_ + (current_ != nullptr ? current_->consumed() : 0);
  const double seconds = static_cast<double>(err_.Elapsed()) / 1000.0;
  std::string text = "vorn: ";
  if (total_ && *total_ > 0) {
    text += std::to_string(bytes * 100 / *total_) + "%, ";
  }
  text += std::to_string(entries_) + " entries, ";
  const auto tenths = static_cast<std::uint64_t>(static_cast<double>(bytes) / 1e5 / seconds);
  text += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB/s";
  err_.ShowProgress(text);
}

}  // namespace vorn
