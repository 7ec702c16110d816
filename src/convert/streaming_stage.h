#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/input_file.h"

namespace vorn {

// A stage of a conversion that sees each entry as it comes, with where it came from, and
// lets it on or leaves it out, keeping nothing: its memory is flat however many entries
// come. A filter (damaged entries left out) is one, and so is what marks every entry with
// its origin (which asks the format to write it: see Shape). A conversion is its inputs,
// then its streaming stages in the order of the verb table, then its gathering stage (the
// curator, CuratingSink), then the format's sink.
//
// A new one is a class here and a row of the verb table (app/verb_table.cpp) whose adder
// puts it in Conversion::streaming.
class StreamingStage {
 public:
  virtual ~StreamingStage() = default;

  // Before the format's sink is made: what the stage asks of it (members written beside
  // every entry). Nothing by default.
  virtual void Shape(Writing& writing) const { (void)writing; }
  // Whether the readers' warnings of `loss` are not to be told: the stage tells of what it
  // does about it instead (the damage of the entries it leaves out). None by default.
  virtual bool Silences(Loss loss) const {
    (void)loss;
    return false;
  }
  // The entries of the input `name` come next.
  virtual void BeginInput(const std::string& name) { (void)name; }
  // Whether the stage may leave an entry out: the entries after it are then not each the
  // next of its input, and an input is not handed on as one that can be read again where
  // it is, entry by entry (see EntrySink::InputIsRereadable).
  virtual bool MayLeaveOut() const = 0;
  // Whether `entry`, entry `number` (from 1) of the input `input`, goes on.
  virtual bool Passes(const ListRecord& entry, const std::string& input, std::uint64_t number) = 0;
  // After the last entry of the last input: the lines for the user of what the stage did
  // (how many it left out of each input), none when it has nothing to tell.
  virtual std::vector<std::string> Told() const { return {}; }
};

// The streaming stages of a job, in front of its next sink: what the job's loop writes
// into. Every entry that each stage lets on is handed to `next` with its input and its
// number there, so that what the next tells of it (or keeps, to hand on later) names it as
// read, whatever was left out before it.
class StreamingStages {
 public:
  StreamingStages(std::vector<std::unique_ptr<StreamingStage>>& stages, EntrySink& next);

  // The entries of the input `name` come next (see EntrySink::BeginInput).
  void BeginInput(const std::string& name, bool stamped, bool standard_input = false);
  // Handed on as it is, unless a stage may leave entries out: the places of the entries
  // the next sink is handed are then not theirs in `file`.
  void InputIsRereadable(const InputFile* file);
  void Write(const ListRecord& entry);
  void Flush() { next_.Flush(); }
  // The lines the stages tell once the job is done, in their order.
  std::vector<std::string> Told() const;
  // Whether some stage silences the readers' warnings of `loss` (StreamingStage::Silences).
  bool Silence(Loss loss) const;

 private:
  std::vector<std::unique_ptr<StreamingStage>>& stages_;
  EntrySink& next_;
  bool may_leave_out_ = false;
  const std::string* input_ = nullptr;
  bool standard_input_ = false;
  std::uint64_t number_ = 0;  // of the entry being written, in its input
  bool left_out_ = false;     // an entry of this input was left out before it
};

}  // namespace vorn
