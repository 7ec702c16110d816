#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/replacement_file.h"

namespace vorn {

// A file a job's output lands in, which an input could name: which file it is, and whether
// an input that is it is the job's own, to be told as its output and not read: one that held
// nothing when the job began (a file the shell's > has just emptied, or one the job made), so
// that what an input finds there can only be the job's own words, or the file a replacement
// takes the place of once the job is done, which the job never writes into. Any other is a
// file of the user's that the job would write into while it reads it. `standard_error`: the
// file standard error writes into (see StandardErrorFile), never the job's own.
struct OutputDestination {
  FileIdentity identity;
  bool told_as_output = false;
  bool standard_error = false;
  friend bool operator==(const OutputDestination&, const OutputDestination&) = default;
};

// What a job's output may be when it turns out to be its own input.
enum class SameFileRule {
  kRefuse,   // 55: writing it would empty the input before it is read
  kReplace,  // a new version is written beside it and takes its place when the job is done
};

// The file a job writes. Which file an output is, is decided on the open files themselves
// (device and inode), before anything in it changes: an output is opened without being
// emptied, compared with the job's input and with standard output, and only then emptied
// or replaced.
class JobOutput {
 public:
  // The output at `path` of a job that reads `input`; `name` is what messages call it.
  // 55 when it is standard output (the screen would land inside it), or `input` itself
  // and `rule` refuses that, or `input` itself and not a regular file. Each output is
  // written with the run's `behind` (see OutputFile).
  static JobOutput ForInput(const InputFile& input, const std::string& path, SameFileRule rule,
                            std::string name, WritesBehind& behind);
  // A new version of `path` that takes its place when the job is done, so that a failure
  // leaves an old file as it was; a FIFO or a device is written directly, and a name that
  // reaches a descriptor the program was started with (/dev/stdout, /dev/fd/N: see
  // DescriptorNamed) is written through it, whatever is behind it.
  static JobOutput Replacing(const std::string& path, std::string name, WritesBehind& behind);
  static JobOutput StandardOutput(WritesBehind& behind);

  OutputFile& file() noexcept { return file_; }
  // Whether reading `input` would read back what the output writes: the same file, and one
  // that keeps what is written or hands it on to its reader, a regular file or a FIFO (never
  // a replacement, which is written beside it; a terminal or a socket is read from and
  // written to by others).
  bool IsReadBackBy(const InputFile& input) const noexcept {
    return identity_ && *identity_ == input.identity();
  }
  const std::optional<FileIdentity>& read_back_identity() const noexcept { return identity_; }
  // Every file the output lands in that an input could be: the one its writes go into, a
  // regular file or a FIFO by whatever name (a replacement's too, which has a name where the
  // file system has no unnamed files), and the file a replacement takes the place of. For a
  // job whose output is no version of its inputs (--check's verdicts), which must neither
  // read what it writes nor put its words in the place of what it reads.
  const std::vector<OutputDestination>& destinations() const noexcept { return destinations_; }

  // Writes what is pending, closes, and puts a replacement in place. Raises on failure;
  // a replacement then leaves the old file as it was. Without Close(), the destructor
  // writes what is pending to a plain output and removes a replacement.
  void Close();

 private:
  JobOutput(OutputFile file, std::optional<FileIdentity> identity,
            std::vector<OutputDestination> destinations,
            std::optional<ReplacementFile> replacement = std::nullopt);
  // `original_status` is the original's, when there is one.
  static JobOutput Replacement(const std::string& path, int original,
                               const struct stat* original_status, const std::string& name,
                               WritesBehind& behind);
  static JobOutput ThroughDescriptor(int number, std::string name, WritesBehind& behind);

  std::optional<ReplacementFile> replacement_;
  OutputFile file_;
  std::optional<FileIdentity> identity_;  // of a file an input would read back, if it is one
  std::vector<OutputDestination> destinations_;
};

// The file standard output writes into, when an input would read back what is written there
// (see JobOutput::IsReadBackBy): a regular file or a FIFO; nothing for a terminal, a socket,
// another device or a closed standard output.
std::optional<FileIdentity> StandardOutputReadBack();

// The file standard error writes into when it is a regular file (2>>log.txt), which an input
// could be: what a job tells would be written into what it reads. Nothing for a terminal, a
// pipe, another device or a closed standard error.
std::optional<FileIdentity> StandardErrorFile() noexcept;

}  // namespace vorn
