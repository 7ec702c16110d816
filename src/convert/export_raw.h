#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/code_page.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "platform/output_file.h"

namespace vorn {

// Copies whose sizes the compiler knows: the exports assemble their lines from these, so
// that each becomes a few moves instead of a call to memcpy.

template <std::size_t N>
char* PutLiteral(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

// A text field's whole character area, exactly as stored.
template <CountedText Field>
char* PutCharacters(char* out, const ListRecord& entry) {
  std::memcpy(out, entry.bytes.data() + Field.characters(), Field.capacity);
  return out + Field.capacity;
}

inline char* PutLineEnd(char* out) { return PutLiteral(out, "\r\n"); }

inline constexpr std::size_t kRawGroupSize = 134;  // six character areas and six CR LF

// One entry as raw text: the six character areas whole, each followed by CR LF. The length
// bytes are not looked at, so filler and stray bytes pass through as stored.
inline void WriteRawGroup(OutputFile& text, const ListRecord& entry) {
  char* out = text.Claim(kRawGroupSize);
  out = PutLineEnd(PutCharacters<kPhoneNumber>(out, entry));
  out = PutLineEnd(PutCharacters<kSystemName>(out, entry));
  out = PutLineEnd(PutCharacters<kSysopName>(out, entry));
  out = PutLineEnd(PutCharacters<kDescription>(out, entry));
  out = PutLineEnd(PutCharacters<kMaxModemSpeed>(out, entry));
  PutLineEnd(PutCharacters<kSoftware>(out, entry));
}

// /RT: raw text, six lines an entry, byte for byte as the old program wrote it.
class RawTextSink final : public EntrySink {
 public:
  using EntrySink::EntrySink;
  void Write(const ListRecord& entry) override { WriteRawGroup(out_, entry); }
};

// Raw text for the command line that reports in words. In UTF-8 each area's bytes go
// through the code page table, so that no byte of a field is a control character and the
// text reads back the same; in code page 437 they go as the old program wrote them, and a
// field whose bytes raw text cannot give back (a carriage return, a NUL, a Ctrl-Z, a line
// feed at its end) is told of.
class RawTextWriter final : public EntrySink {
 public:
  RawTextWriter(OutputFile& out, TextEncoding encoding, Warnings& warnings)
      : EntrySink(out), encoding_(encoding), warnings_(warnings) {}
  void Write(const ListRecord& entry) override;

 private:
  TextEncoding encoding_;
  Warnings& warnings_;
  std::uint64_t entries_ = 0;
};

}  // namespace vorn
