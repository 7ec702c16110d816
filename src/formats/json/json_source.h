#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/format.h"
#include "listfile/entry_stream.h"
#include "platform/input_file.h"
#include "text/entry_builder.h"
#include "text/json_object_reader.h"
#include "text/line_batches.h"

namespace vorn {

// A JSON array of entries' objects read back element by element, never whole: each object
// as JsonObjectReader reads one, white space anywhere between the tokens, an object on one
// line or spread over many (pretty-printed), the whole array on one line or on many. The
// lines as JsonSink writes them are made into entries ahead, on worker threads; everything
// else is read in line, in its place.
class JsonSource final : public EntrySource {
 public:
  // The longest object read in line; a longer one is refused.
  static constexpr std::size_t kLongestObject = LineBatches::kLongestLine;

  JsonSource(InputFile& text, ImportStamp& stamp, Warnings& warnings);

  bool HasNext() override;
  const ListRecord* Next() override;
  const std::string& name() const override { return text_.name(); }
  std::string WhereInputEnded() const override;

 private:
  // Where the reading stands in the array.
  enum class Place { kBeforeArray, kFirstElement, kElement, kAfterElement, kEnded };

  // Passes over white space; false at the end of the input.
  bool SkipSpace();
  // The object that begins here, read up to its closing brace into `object_`; false when
  // the input ends first.
  bool TakeObject();
  // The entry of a line made ahead, when one begins here; nullptr, with nothing taken,
  // when none does.
  const ListRecord* TakeMadeLine();
  // The input's bytes from where the reading stands (empty at its end), through the
  // batches.
  std::string_view Peek();
  // Passes over `count` bytes, counting their line ends.
  void Consume(std::size_t count);
  [[noreturn]] void Fail(const std::string& what) const;

  InputFile& text_;
  EntryBuilder builder_;
  JsonObjectReader reader_;
  std::optional<LineBatches> batches_;
  const LineBatches::Batch* batch_ = nullptr;
  std::size_t at_ = 0;          // in the batch
  std::size_t next_match_ = 0;  // the batch's first line made ahead at or after at_
  Place place_ = Place::kBeforeArray;
  bool ended_inside_ = false;  // the input ended before the array did
  bool reading_ = false;       // an element is being read in line
  std::uint64_t line_ = 1;
  std::uint64_t entries_ = 0;
  std::string object_;  // an object read in line
};

// A JSON array of entries, plainly when it begins (white space aside) with "[" and then an
// object or the end of the array.
Likeness LooksLikeJsonArray(const FirstBytes& first) noexcept;

std::unique_ptr<EntrySource> MakeJsonSource(const Reading& reading);

}  // namespace vorn
