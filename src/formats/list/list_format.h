#pragma once

#include <cstdint>
#include <memory>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/list_file.h"
#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace vorn {

// The binary list, 173-byte entries back to back: read by both command lines, each its own
// way, and written by both alike.

// The field of an entry that no writer of lists makes: the first whose length byte is past
// its area; nullptr when there is none.
const CountedText* DamagedField(const ListRecord& entry) noexcept;

// The old command line's list (/T:, /RT:): the whole entries a file held when it was
// opened, in file order; a file that shrinks meanwhile reads zero bytes for what it lost,
// and a device, which has no length, holds none. A FIFO has no length until it ends, so it
// is read to its end instead, whole entries only, as a file's short tail is never read.
class OldListSource final : public EntrySource {
 public:
  explicit OldListSource(InputFile& list)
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

// The list as the new command line reads it: to its end, whatever kind of file it is (a
// pipe too), every whole entry in file order, as it stands. Bytes after the last whole
// entry, and each damaged field of an entry (a length byte past its area) or an entry of
// zero bytes only, are told of, never silently passed.
class ListSource final : public EntrySource {
 public:
  ListSource(InputFile& list, Warnings& warnings) : list_(list), warnings_(warnings) {}

  bool HasNext() override;
  const ListRecord* Next() override {
    read_ahead_ = false;
    ++entries_;
    // Nearly every entry is whole: one look at its length bytes says so.
    if (DamagedField(entry_) != nullptr || entry_.LengthByte(kPhoneNumber) == 0) {
      TellDamage();
    }
    return &entry_;
  }
  const std::string& name() const override { return list_.name(); }

 private:
  void TellDamage();

  InputFile& list_;
  Warnings& warnings_;
  ListRecord entry_;
  std::uint64_t entries_ = 0;
  bool read_ahead_ = false;
  bool ended_ = false;
};

// Entries written back to back, 173 bytes each.
class ListSink final : public EntrySink {
 public:
  using EntrySink::EntrySink;
  void Write(const ListRecord& entry) override { WriteEntry(out_, entry); }
};

// Whether an entry is one a list holds: no field damaged, and not zero bytes only.
bool IsPlausibleEntry(const ListRecord& entry) noexcept;
// A list, plainly when its first entry is plausible, perhaps when only a later one of the
// first sixteen is: a text never gives one, as its length bytes would be characters (raw
// text as the old writer lays it out is none either, whatever its fields hold).
Likeness LooksLikeList(const FirstBytes& first) noexcept;

std::unique_ptr<EntrySource> MakeListSource(const Reading& reading);
std::unique_ptr<EntrySink> MakeListSink(const Writing& writing);

}  // namespace vorn
