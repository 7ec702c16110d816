#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "listfile/list_record.h"
#include "listfile/warnings.h"
#include "platform/output_file.h"

namespace vorn {

class InputFile;

// The two ends of every conversion. A job is a source of entries, a sink for them and the
// one loop between the two: each format is one source or one sink and nothing else.

// Where a job's entries come from: a list, raw text, or a text format.
class EntrySource {
 public:
  virtual ~EntrySource() = default;

  // Whether another entry is to be read.
  virtual bool HasNext() = 0;
  // The next entry, read whole; nullptr when the input ended inside it. The entry stays
  // valid until the next call.
  virtual const ListRecord* Next() = 0;
  // What messages call the input.
  virtual const std::string& name() const = 0;
  // Where the input ended inside an entry, for the message; "" when no more can be said.
  virtual std::string WhereInputEnded() const { return ""; }
  // Whether the input holds no dates and no "added by": every entry carries the import's
  // (raw text), so that a writer that leaves them out loses nothing of it.
  virtual bool StampsEveryEntry() const { return false; }
};

// Where a job's entries go: each is turned into the output's bytes as it comes.
class EntrySink {
 public:
  explicit EntrySink(OutputFile& out) : out_(out) {}
  virtual ~EntrySink() = default;
  EntrySink(const EntrySink&) = delete;
  EntrySink& operator=(const EntrySink&) = delete;

  virtual void Write(const ListRecord& entry) = 0;
  // After the last entry of the last input: what a format writes at its end.
  virtual void Finish() {}
  // What is pending reaches the file.
  void Flush() { out_.Flush(); }
  // The entries of the input `name` come next: what a sink tells of an entry names that
  // input and the entry's number in it. `stamped`: its entries' dates and "added by" are
  // the import's (EntrySource::StampsEveryEntry). `standard_input`: the input is standard
  // input, which the command line names "-" and messages "standard input".
  void BeginInput(const std::string& name, bool stamped, bool standard_input = false) {
    input_ = &name;
    entries_of_input_ = 0;
    input_stamped_ = stamped;
    input_is_standard_ = standard_input;
    ++input_turn_;
    ++inputs_begun_;
  }
  // The name is kept by reference: it must outlive the input's entries.
  void BeginInput(std::string&& name, bool stamped, bool standard_input = false) = delete;
  // After BeginInput: `file` when the input's entries are its bytes from its start
  // (FormatDescription::entries_are_bytes), else nullptr; a sink that keeps entries to
  // read them again may read them there instead.
  virtual void InputIsRereadable(const InputFile* file) { (void)file; }
  // The next entry is entry `number` of the input `name`, for a sink that is handed the
  // entries in another order than they were read.
  void NextIsEntryOf(const std::string& name, std::uint64_t number, bool standard_input = false) {
    if (&name != input_ || standard_input != input_is_standard_) ++input_turn_;
    input_ = &name;
    entries_of_input_ = number - 1;
    input_is_standard_ = standard_input;
  }

 protected:
  // The input of the entry being written, and its number there (counted by Counted()).
  const std::string& input_name() const { return input_ != nullptr ? *input_ : out_.name(); }
  std::uint64_t Counted() { return ++entries_of_input_; }
  bool input_stamped() const { return input_stamped_; }
  bool input_is_standard() const { return input_is_standard_; }
  // Changes whenever the entries' input does, so that what a sink makes of an input's name
  // (the mark of --source) is made once an input; and at each BeginInput, as a new input's
  // name may stand where the last one's stood.
  std::uint64_t input_turn() const { return input_turn_; }
  std::uint64_t inputs_begun() const { return inputs_begun_; }

  OutputFile& out_;

 private:
  const std::string* input_ = nullptr;
  std::uint64_t entries_of_input_ = 0;
  bool input_stamped_ = false;
  bool input_is_standard_ = false;
  std::uint64_t input_turn_ = 0;
  std::uint64_t inputs_begun_ = 0;
};

}  // namespace vorn
