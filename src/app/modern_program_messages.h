#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/modern_options.h"
#include "convert/conversion.h"
#include "listfile/warnings.h"
#include "platform/error_stream.h"
#include "platform/input_file.h"

namespace vorn {

// "vorn: NAME: message (what) (the system's reason)", the line of a failure, on one line
// whatever the name holds.
std::string ErrorLine(const NumberedError& failure);

// What a run of the new command line tells on standard error: warnings (or, when strict,
// the first of them as an error), what the job did, and progress while it reads.
//
// A kind told entry by entry shows its first three of each file, and the rest are counted at
// the end. A loss of what the output's format cannot carry (LossKind::held_by_many), which
// may come with every entry and is the same for each, is told once a file at the end, as how
// many fields of how many entries hold it, with the first of them.
class ModernMessages final : public Warnings, public ConversionProgress {
 public:
  // `total`: the length of all the inputs, when it is known, for the progress.
  ModernMessages(ErrorStream& err, const ModernOptions& options,
                 std::optional<std::uint64_t> total);

  void Warn(Loss loss, std::string_view subject, std::uint64_t entry, std::string_view field,
            std::string_view detail) override;
  // What was counted and not yet told, file by file; `quietly` when the run is ending with a
  // failure that is yet to be told.
  void Summarize(bool quietly);

  void Started() override {}
  void Reading(const InputFile& input) override;
  void Step() override {
    if (++entries_ < next_look_) return;
    Look();
  }
  // The job is done: what was counted is told before the output takes its place.
  void Confirm() override;
  void Finished(std::string_view) override;
  void Tell(const std::string& line) override;
  // What a stage did is told but with -q; the doubles --show-doubles asks for are told all
  // the same, with their count.
  void TellOfStage(const std::string& line) override;
  // The failure's line, as the run would end with it, and that the input is passed over;
  // told even with -q, as every failure is.
  void PassedOver(const NumberedError& failure, std::uint64_t entries) override;

 private:
  // What one file brought of one kind.
  struct Told {
    std::uint64_t fields = 0;   // warnings, each of a field or of the file
    std::uint64_t entries = 0;  // the entries among them
    std::uint64_t last_entry = 0;
    std::uint64_t first_entry = 0;
    std::string first_field;
  };
  struct File {
    std::string name;
    std::array<Told, kLossKindCount> kinds{};
  };
  File& FileNamed(std::string_view subject);
  void Look();

  ErrorStream& err_;
  bool quiet_;
  bool strict_;
  bool tells_stages_;
  std::optional<std::uint64_t> total_;
  // The files told of, in the order they were first told of, and where each is.
  std::vector<File> files_;
  std::map<std::string, std::size_t, std::less<>> file_index_;
  // The file last told of: a file may bring a warning for every entry, of a kind or two, so
  // that most warnings cost no look-up.
  std::size_t last_file_ = 0;
  const InputFile* current_ = nullptr;
  std::uint64_t done_bytes_ = 0;
  std::uint64_t entries_ = 0;
  std::uint64_t next_look_;  // the entry at which progress is next looked at
  std::uint64_t most_between_looks_;
  std::uint64_t looked_at_ = 0;      // the entry at which it was last
  std::int64_t looked_at_time_ = 0;  // and when, in milliseconds of the run
};

}  // namespace vorn
