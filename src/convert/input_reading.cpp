#include "convert/input_reading.h"

#include <utility>

#include "platform/job_output.h"
#include "platform/numbered_error.h"
#include "text/byte_order_mark.h"

namespace vorn {

InputFile OpenInputFile(const JobInput& input) {
  if (input.name == "-") {
    InputFile file = InputFile::StandardInput();
    RefuseStandardError(file);
    return file;
  }
  InputFile file = InputFile::Open(input.name);
  RefuseStandardError(file);
  // What was read of a file that changed meanwhile is no version of it.
  file.RefuseChangeWhileRead();
  return file;
}

void RefuseStandardError(const InputFile& input) {
  const std::optional<FileIdentity> error_file = StandardErrorFile();
  if (error_file && *error_file == input.identity()) {
    RaiseError(error::kFileAlreadyOpen, input.name(), kWhereStandardErrorGoes);
  }
}

void RefuseStandardErrorAmong(std::span<const std::string> names) {
  const std::optional<FileIdentity> error_file = StandardErrorFile();
  if (!error_file) return;
  for (const std::string& name : names) {
    if (InputFile::IdentityOf(name) == error_file) {
      RaiseError(error::kFileAlreadyOpen, name == "-" ? "standard input" : name,
                 kWhereStandardErrorGoes);
    }
  }
}

bool RefusesStandardError(const NumberedError& failure) noexcept {
  return failure.number() == error::kFileAlreadyOpen && failure.detail() == kWhereStandardErrorGoes;
}

bool IsTheOutput(const InputFile& input, const std::optional<FileIdentity>& output) noexcept {
  return output && *output == input.identity();
}

void RefuseTheOutput(const InputFile& input, const std::optional<FileIdentity>& output) {
  if (IsTheOutput(input, output)) {
    RaiseError(error::kFileAlreadyOpen, input.name(), "it is also where the output goes");
  }
}

OpenedInput OpenInput(const JobInput& input, const std::optional<FileIdentity>& output) {
  InputFile file = OpenInputFile(input);
  RefuseTheOutput(file, output);
  const InputFormat format = DecideFormat(input.ordered, input.name, file);
  return {std::move(file), format};
}

void TellIfEmpty(const OpenedInput& input, Warnings& warnings) {
  if (input.format.empty || input.file.consumed() == 0) {
    // An input found empty is not read: what it holds is still in the buffer.
    const bool mark_alone =
        input.file.consumed() == 0 && input.file.buffered_bytes() == kByteOrderMark;
    warnings.Warn(Loss::kEmptyInput, input.file.name(), 0, "",
                  mark_alone ? "it holds only a byte order mark: it holds no entry"
                             : "it is empty: it holds no entry");
  }
}

}  // namespace vorn
