#pragma once

#include <cstdint>
#include <cstring>

#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace vorn {

// The number of whole entries in a list of `length` bytes; a short tail is never read.
constexpr std::uint64_t EntryCount(std::uint64_t length) { return length / kEntrySize; }
inline std::uint64_t EntryCount(const InputFile& list) { return EntryCount(list.length()); }

// The next 173 bytes of the list into `entry`; where the file has fewer, the rest is zero.
void ReadEntry(InputFile& list, ListRecord& entry);

inline void WriteEntry(OutputFile& list, const ListRecord& entry) {
  std::memcpy(list.Claim(kEntrySize), entry.bytes.data(), kEntrySize);
}

// A list read as the old jobs read it: the whole entries a file held when it was opened,
// in file order; a file that shrinks meanwhile reads zero bytes for what it lost, and a
// device, which has no length, holds none. A FIFO has no length until it ends, so it is
// read to its end instead, whole entries only, as a file's short tail is never read.
class ListSource final : public EntrySource {
 public:
  explicit ListSource(InputFile& list)
      : list_(list), entries_(EntryCount(list)), counted_(!list.is_pipe()) {}

  bool HasNext() override {
    if (counted_) return read_ < entries_;
    if (!read_ahead_) read_ahead_ = list_.ReadFixed<kEntrySize>(entry_.bytes.data()) == kEntrySize;
    return read_ahead_;
  }
  const ListRecord* Next() override {
    if (counted_) {
      ++read_;
      ReadEntry(list_, entry_);
    }
    read_ahead_ = false;
    return &entry_;
  }
  const std::string& name() const override { return list_.name(); }

 private:
  InputFile& list_;
  std::uint64_t entries_;
  bool counted_;
  std::uint64_t read_ = 0;
  bool read_ahead_ = false;
  ListRecord entry_;
};

// A list read to its end, whatever kind of file it is (a pipe too): every whole entry in
// file order. Bytes after the last whole entry are told of, never silently dropped.
class ListStreamSource final : public EntrySource {
 public:
  ListStreamSource(InputFile& list, Warnings& warnings) : list_(list), warnings_(warnings) {}

  bool HasNext() override;
  const ListRecord* Next() override {
    read_ahead_ = false;
    return &entry_;
  }
  const std::string& name() const override { return list_.name(); }

 private:
  InputFile& list_;
  Warnings& warnings_;
  ListRecord entry_;
  bool read_ahead_ = false;
  bool ended_ = false;
};

// Entries written back to back, 173 bytes each.
class ListSink final : public EntrySink {
 public:
  using EntrySink::EntrySink;
  void Write(const ListRecord& entry) override { WriteEntry(out_, entry); }
};

}  // namespace vorn
