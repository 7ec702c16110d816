#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "listfile/list_record.h"
#include "platform/output_file.h"

namespace vorn {

// The two ends of every conversion. A job is a source of entries, a sink for them and the
// one loop between the two: each format is one source or one sink and nothing else.

// What a conversion could not carry over exactly.
enum class Loss {
  kBytesAfterLastEntry,  // a list's tail, shorter than an entry
  kTextCut,              // a text longer than its field
  kNoByteForCharacter,   // a character code page 437 has no byte for, stored as "?"
  kNotUtf8,              // bytes that are not UTF-8, stored as "?"
  kRawTextCannotCarry,   // a byte that raw text in code page 437 cannot give back
  kIgnoredColumn,        // a column or member that is no field of a list, or is repeated
  kTextUnlikeArea,       // a field's text beside its whole area that says otherwise
  kTextOnly,             // a field written as its text alone, its length byte or filler lost
};

// Where a conversion tells of what it could not carry over exactly. The old jobs say
// nothing of it, as the old program did.
class Warnings {
 public:
  virtual ~Warnings() = default;

  // `subject` is the file; `entry` the entry's 1-based number there (0: the file as a
  // whole); `field` the field's name, or ""; `detail` says what exactly.
  virtual void Warn(Loss loss, std::string_view subject, std::uint64_t entry,
                    std::string_view field, std::string_view detail) = 0;

  // Warnings that nobody hears.
  static Warnings& None();
};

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

 protected:
  OutputFile& out_;
};

}  // namespace vorn
