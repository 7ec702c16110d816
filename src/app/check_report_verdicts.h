#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/check.h"
#include "convert/check_inputs.h"
#include "listfile/warnings.h"
#include "platform/numbered_error.h"
#include "text/code_page.h"

namespace vorn {

// What a check found of each kind of loss, and the first few of each.
class CheckFindings final : public Warnings {
 public:
  static constexpr std::size_t kShown = 3;  // of each kind, in an input's verdict

  struct Finding {
    std::uint64_t entry;
    std::string field;
    std::string what;
  };
  struct Kind {
    std::uint64_t count = 0;
    std::vector<Finding> first;
  };

  void Warn(Loss loss, std::string_view, std::uint64_t entry, std::string_view field,
            std::string_view detail) override {
    Kind& kind = kinds_[static_cast<std::size_t>(loss)];
    if (kind.count == 0) met_.push_back(loss);
    if (++kind.count > kShown) return;
    kind.first.push_back({entry, std::string(field), std::string(detail)});
  }

  const Kind& of(Loss loss) const { return kinds_[static_cast<std::size_t>(loss)]; }
  // The kinds found, in the order the input first showed each.
  const std::vector<Loss>& met() const { return met_; }

 private:
  std::array<Kind, kLossKindCount> kinds_{};
  std::vector<Loss> met_;
};

// Everything one verdict tells: the name met and what is made of it, what reading it found
// (for a file judged), the failure that stopped it or kept it from being read, the encoding
// -e orders, and its status (0 when sound or not judged, else its worst finding's).
struct Verdict {
  const CheckMet& met;
  const CheckedInput& found;
  const CheckFindings& findings;
  const std::optional<NumberedError>& failure;
  std::optional<TextEncoding> ordered_encoding;
  int status;
};

// The verdict as a line of text, its first findings indented below it.
std::string TextVerdict(const Verdict& verdict);
// The same as one JSON object a line, every member in every verdict, for scripts.
std::string JsonVerdict(const Verdict& verdict);

// A failure's number as one short word that stays as it is ("not-found", "malformed"):
// `failure.code` in the JSON Lines.
std::string FailureCode(ErrorNumber number);

}  // namespace vorn
