#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/import_stamp.h"
#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/input_file.h"
#include "platform/numbered_error.h"
#include "support/temp_dir.h"

namespace vorn::testing {

// A warning as a test compares it: its kind, entry and field.
struct Told {
  Loss loss;
  std::uint64_t entry;
  std::string field;
  friend bool operator==(const Told&, const Told&) = default;
};

class Recording final : public Warnings {
 public:
  void Warn(Loss loss, std::string_view, std::uint64_t entry, std::string_view field,
            std::string_view detail) override {
    told.push_back({loss, entry, std::string(field)});
    details.emplace_back(detail);
  }
  std::vector<Told> told;
  std::vector<std::string> details;  // each warning's words
};

// What reading a text gave: its entries' bytes, what was told, and the failure, if one
// came.
struct Outcome {
  std::vector<std::string> entries;
  std::vector<Told> told;
  ErrorNumber number = 0;
  std::string detail;                 // of the failure
  std::vector<std::string> messages;  // the words of each warning
};

// Every entry of `text` read by `Source` from a file as a job's loop reads it, and what was
// told, up to a failure if one comes (an input that ends inside an entry raising 62, as the
// loop does).
template <typename Source>
Outcome ReadThrough(const std::string& text, ImportStamp& stamp) {
  static const TempDir dir;
  WriteFile(dir / "input", text);
  InputFile input = InputFile::Open((dir / "input").string(), "input");
  Outcome outcome;
  Recording warnings;
  try {
    Source source(input, stamp, warnings);
    while (source.HasNext()) {
      const ListRecord* entry = source.Next();
      if (entry == nullptr) RaiseError(error::kInputPastEnd, "input", source.WhereInputEnded());
      outcome.entries.emplace_back(entry->bytes.data(), entry->bytes.size());
    }
  } catch (const NumberedError& failure) {
    outcome.number = failure.number();
    outcome.detail = failure.detail();
  }
  outcome.told = warnings.told;
  outcome.messages = warnings.details;
  return outcome;
}

template <typename Source>
Outcome ReadThrough(const std::string& text) {
  ImportStamp stamp;
  return ReadThrough<Source>(text, stamp);
}

}  // namespace vorn::testing
