// Reading text through the program's own sources and sinks, and the comparisons of what it
// gives with what a model expects, each saying where the two part before it fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "listfile/entry_stream.h"
#include "listfile/list_record.h"
#include "platform/input_file.h"
#include "platform/numbered_error.h"
#include "platform/output_file.h"
#include "text_entry_model.h"

namespace vorn::fuzzing {

// The warnings a source gives, in the order it gives them.
class Recording final : public vorn::Warnings {
 public:
  void Warn(Loss loss, std::string_view, std::uint64_t entry, std::string_view field,
            std::string_view) override {
    told.push_back({loss, entry, std::string(field)});
  }
  std::vector<Told> told;
};

// `options`: what the source is made with after its input, stamp and warnings.
template <typename Source, typename... Options>
Outcome ReadThrough(const MemoryFile& file, vorn::ImportStamp& stamp, Options... options) {
  vorn::InputFile input = vorn::InputFile::Open(file.path());
  Recording warnings;
  Outcome outcome;
  try {
    Source source(input, stamp, warnings, options...);
    while (source.HasNext()) {
      // As a job's loop takes it: an input that ends inside an entry.
      const vorn::ListRecord* entry = source.Next();
      if (entry == nullptr) vorn::RaiseError(vorn::error::kInputPastEnd);
      outcome.entries.emplace_back(entry->bytes.data(), entry->bytes.size());
    }
  } catch (const vorn::NumberedError& failure) {
    outcome.failure = failure.number();
  }
  outcome.told = std::move(warnings.told);
  return outcome;
}

template <typename Source, typename... Options>
Outcome Read(std::string_view bytes, vorn::ImportStamp& stamp, Options... options) {
  static MemoryFile file;
  file.Replace(bytes);
  return ReadThrough<Source>(file, stamp, options...);
}

// Says where two lists of entries part, then fails.
inline void CheckSameEntries(const std::vector<std::string>& got,
                             const std::vector<std::string>& expected, const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "%zu entries read, %zu expected\n", got.size(), expected.size());
  for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
    if (got[i] == expected[i]) continue;
    std::size_t at = 0;
    while (got[i][at] == expected[i][at]) ++at;
    const ModelColumn* in = &kColumns[0];
    for (const ModelColumn& column : kColumns) {
      if (column.offset <= at) in = &column;
    }
    std::fprintf(stderr, "entry %zu differs at byte %zu (%.*s): %02X, expected %02X\n", i + 1, at,
                 static_cast<int>(in->name.size()), in->name.data(),
                 static_cast<unsigned char>(got[i][at]),
                 static_cast<unsigned char>(expected[i][at]));
    break;
  }
  Fail(what);
}

inline void PrintTold(const char* label, const std::vector<Told>& told) {
  for (const Told& t : told) {
    std::fprintf(stderr, "  %s: loss %d, entry %llu, \"%s\"\n", label, static_cast<int>(t.loss),
                 static_cast<unsigned long long>(t.entry), t.field.c_str());
  }
}

inline void CheckFailure(int got, int expected, const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "failure %d, expected %d\n", got, expected);
  Fail(what);
}

// The text `Sink` writes of `entries`; `options`: what it is made with after its output
// and warnings.
template <typename Sink, typename... Options>
const MemoryFile& Written(const std::vector<std::string>& entries, const char* what,
                          Options... options) {
  static MemoryFile written;
  {
    vorn::OutputFile out(written.OpenForWriting(), "written");
    // The entries a reader made hold their texts alone: a writer has nothing to tell of them.
    Recording told_writing;
    Sink sink = [&] {
      if constexpr (std::is_constructible_v<Sink, vorn::OutputFile&, vorn::Warnings&, Options...>) {
        return Sink(out, told_writing, options...);
      } else {
        return Sink(out, options...);
      }
    }();
    for (const std::string& bytes : entries) {
      vorn::ListRecord entry;
      std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());
      sink.Write(entry);
    }
    sink.Finish();
    out.Close();
    Check(told_writing.told.empty(), what);
  }
  return written;
}

// The damage of entries as the readers tell it: an entry of zero bytes only, or each of
// its length bytes past its area.
inline std::vector<Told> DamageOf(const std::vector<std::string>& entries) {
  std::vector<Told> told;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    if (entry == std::string(kEntryBytes, '\0')) {
      told.push_back({Loss::kDamagedEntry, i + 1, ""});
      continue;
    }
    for (const std::size_t column : kTextColumns) {
      if (static_cast<unsigned char>(entry[kColumns[column].offset]) > kColumns[column].width)
        told.push_back({Loss::kDamagedEntry, i + 1, std::string(kColumns[column].name)});
    }
  }
  return told;
}

// `written`, what a sink wrote of `entries`, read back by `Source` (made with `options`) as
// they were, with nothing to tell but the damage they hold.
template <typename Source, typename... Options>
void CheckReadsBack(const MemoryFile& written, const std::vector<std::string>& entries,
                    vorn::ImportStamp& stamp, const char* what, Options... options) {
  const Outcome back = ReadThrough<Source>(written, stamp, options...);
  CheckFailure(back.failure, 0, what);
  CheckSameEntries(back.entries, entries, what);
  Check(back.told == DamageOf(entries), what);
}

// Entries written by `Sink` read back by `Source` as they were; both made with `options`.
template <typename Sink, typename Source, typename... Options>
void CheckComesBack(const std::vector<std::string>& entries, vorn::ImportStamp& stamp,
                    const char* what, Options... options) {
  CheckReadsBack<Source>(Written<Sink>(entries, what, options...), entries, stamp, what,
                         options...);
}

}  // namespace vorn::fuzzing
