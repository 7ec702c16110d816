#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "platform/output_file.h"
#include "text/byte_copy.h"
#include "text/code_page.h"

namespace vorn {

// Six character areas and six CR LF.
inline constexpr std::size_t kRawGroupSize = CapacityOf(kRawTextFields) + 2 * kRawTextFields.size();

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

// The old command line's /RT:: raw text, six lines an entry, byte for byte as the old
// program wrote it.
class OldRawTextSink final : public EntrySink {
 public:
  using EntrySink::EntrySink;
  void Write(const ListRecord& entry) override { WriteRawGroup(out_, entry); }
};

// Raw text for the new command line. In UTF-8 each area's bytes go through the code page
// table, so that no byte of a field is a control character and the text reads back the
// same; in code page 437 they go as the old program wrote them (on a `terminal`, its
// control bytes shown as "?": PutShownOnTerminal), and a field whose bytes raw text cannot
// give back (a carriage return, a NUL, a Ctrl-Z, a line feed at its end) is told of. So is
// a field whose length byte is not the one its area gives when read back (filler other
// than blanks, a length byte past the text), and, once a job, that the entries' dates and
// "added by" are left out, unless they are the import's own (raw text read).
class RawTextSink final : public EntrySink {
 public:
  RawTextSink(OutputFile& out, TextEncoding encoding, bool terminal, Warnings& warnings)
      : EntrySink(out), encoding_(encoding), terminal_(terminal), warnings_(warnings) {}
  void Write(const ListRecord& entry) override;

 private:
  // Told before the entry is written, so that --strict stops before the entry it refuses.
  // `uncarried` has a bit for each of the six fields (1 << its column) that holds a byte raw
  // text does not give back, `beyond` for each other one that holds more than its text.
  // Nearly every entry has nothing to tell: that much is seen here.
  void Tell(std::uint64_t number, unsigned uncarried, unsigned beyond) {
    if ((uncarried | beyond) != 0 || (!dates_told_ && !input_stamped())) {
      TellAll(number, uncarried, beyond);
    }
  }
  void TellAll(std::uint64_t number, unsigned uncarried, unsigned beyond);

  TextEncoding encoding_;
  bool terminal_;
  Warnings& warnings_;
  bool dates_told_ = false;
};

std::unique_ptr<EntrySink> MakeRawTextSink(const Writing& writing);

}  // namespace vorn
