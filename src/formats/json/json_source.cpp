#include "formats/json/json_source.h"

#include <algorithm>

#include "platform/numbered_error.h"
#include "text/byte_classes.h"
#include "text/byte_order_mark.h"
#include "text/json_written_line.h"

namespace vorn {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A line as JsonSink writes an element: the object, then a comma unless it is the last.
struct WrittenElement {
  std::string_view object;
  bool comma = false;
};

// White space goes first, so that the comma is found before a line end too: "{...},\r\n" gives
// "{...}" with `comma` set.
WrittenElement ElementOfLine(std::string_view line) noexcept {
  while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
  WrittenElement element{line};
  if (line.ends_with(',')) {
    element.object.remove_suffix(1);
    element.comma = true;
  }
  return element;
}

// Only a line that begins with an object can be one of the writer's.
bool PassedOver(std::string_view line) noexcept { return !line.starts_with('{'); }

// The writer's object of a whole line: a line that a batch ends inside is not whole.
std::string_view ObjectOfWholeLine(std::string_view line) noexcept {
  return line.ends_with('\n') ? ElementOfLine(line).object : std::string_view();
}

}  // namespace

// reader_ is handed builder_, so builder_ must stay declared before it.
JsonSource::JsonSource(InputFile& text, ImportStamp& stamp, Warnings& warnings)
    : text_(text),
      builder_(stamp, warnings, text.name()),
      reader_(builder_, warnings, text.name(), /*names_entries=*/true) {}

void JsonSource::Fail(const std::string& what) const {
  // A whole array may stand on one line: the entry says where.
  std::string where = "line " + std::to_string(line_);
  // Next() counts an element before reading it, while place_ still says one is awaited; without
  // this case the number would be one too high. With two entries read, a missing comma is "after
  // entry 2" and a wrong token in the next element's place is "entry 3".
  if (reading_) {
    where += ", entry " + std::to_string(entries_);
  } else if (place_ == Place::kAfterElement || place_ == Place::kEnded) {
    where += ", after entry " + std::to_string(entries_);
  } else if (place_ != Place::kBeforeArray) {
    where += ", entry " + std::to_string(entries_ + 1);
  }
  RaiseError(error::kBadFileMode, text_.name(), where + ": " + what);
}

std::string JsonSource::WhereInputEnded() const {
  return "line " + std::to_string(line_) + ": the input ends inside the array";
}

// The view ends with the batch, not with the input, so callers loop until it is empty.
std::string_view JsonSource::Peek() {
  while (batch_ == nullptr || at_ == batch_->size) {
    batch_ = batches_->Take();
    if (batch_ == nullptr) return {};
    at_ = 0;
    // Matches belong to one batch, so their index starts again with it.
    next_match_ = 0;
  }
  return batch_->Line(at_, batch_->size);
}

// `count` must stay within what Peek() returned.
void JsonSource::Consume(std::size_t count) {
  const std::string_view passed = batch_->Line(at_, at_ + count);
  line_ += static_cast<std::uint64_t>(std::count(passed.begin(), passed.end(), '\n'));
  at_ += count;
}

bool JsonSource::SkipSpace() {
  for (std::string_view next = Peek(); !next.empty(); next = Peek()) {
    std::size_t i = 0;
    while (i < next.size() && IsSpace(next[i])) ++i;
    Consume(i);
    if (i < next.size()) return true;
  }
  return false;
}

bool JsonSource::HasNext() {
  if (!batches_) {
    // This has to come before the batches take any input, or the mark would stand where '[' is
    // expected.
    SkipByteOrderMark(text_);
    batches_.emplace(text_, LineBatches::LongLines::kSplit, PassedOver,
                     [this] { return MakeWrittenLineMatcher(text_.name(), ObjectOfWholeLine); });
  }
  for (;;) {
    const bool more = SkipSpace();
    if (!more && place_ != Place::kEnded) {
      if (place_ == Place::kBeforeArray) Fail("expected '[', a JSON array of entries");
      ended_inside_ = true;
      return true;  // Next() tells that the input ended inside the array
    }
    const char next = more ? Peek().front() : '\0';
    switch (place_) {
      case Place::kBeforeArray:
        if (next != '[') Fail("expected '[', a JSON array of entries");
        Consume(1);
        place_ = Place::kFirstElement;
        continue;
      case Place::kFirstElement:
      case Place::kElement:
        // An empty array may close here, but after a comma an object must follow: "[{...},]" is
        // refused below.
        if (next == ']' && place_ == Place::kFirstElement) {
          Consume(1);
          place_ = Place::kEnded;
          continue;
        }
        if (next != '{') Fail("expected an object, an entry of the array");
        return true;
      case Place::kAfterElement:
        if (next != ',' && next != ']') Fail("expected ',' or ']' after an object");
        Consume(1);
        place_ = next == ',' ? Place::kElement : Place::kEnded;
        continue;
      case Place::kEnded:
        if (more) Fail("text after the array");
        return false;
    }
  }
}

const ListRecord* JsonSource::Next() {
  if (ended_inside_) return nullptr;
  ++entries_;
  // This comes before anything is consumed, since a made line is recognised by its beginning
  // exactly at at_.
  if (const ListRecord* made = TakeMadeLine()) return made;
  // Taking the object moves line_ to its end; the reader counts lines from its beginning.
  const std::uint64_t first_line = line_;
  reading_ = true;
  if (!TakeObject()) {
    ended_inside_ = true;
    return nullptr;
  }
  reading_ = false;
  place_ = Place::kAfterElement;
  builder_.Begin(entries_);
  if (!ReadWrittenLine(object_, builder_)) {
    // The quick reading may have filled some fields before giving up, so the entry is begun
    // afresh.
    builder_.Begin(entries_);
    reader_.Read(object_, first_line);
  }
  return &builder_.Finish();
}

const ListRecord* JsonSource::TakeMadeLine() {
  // The lines made ahead begin at line starts; the one that begins here is this object's.
  while (next_match_ < batch_->match_count && batch_->matches[next_match_].begin < at_) {
    ++next_match_;
  }
  if (next_match_ == batch_->match_count) return nullptr;
  const LineBatches::Matched& match = batch_->matches[next_match_];
  if (match.begin != at_ || !match.made) return nullptr;
  ++next_match_;
  // The line's comma is passed along with it, so kAfterElement is skipped when there is one.
  place_ = ElementOfLine(batch_->Line(match.begin, match.end)).comma ? Place::kElement
                                                                     : Place::kAfterElement;
  // Consume() is not used here, so the one line end passed is counted by hand.
  ++line_;
  at_ = match.end + std::size_t{1};
  return &match.entry;
}

// Finds the closing brace by depth, ignoring brackets in strings: in {"a":"}"} the first "}" is
// passed over and the second brings depth from 1 to 0. The state lives outside the loop because a
// batch may end anywhere, even between a backslash and the character it escapes.
bool JsonSource::TakeObject() {
  object_.clear();
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::string_view chunk = Peek(); !chunk.empty(); chunk = Peek()) {
    std::size_t i = 0;
    bool closed = false;
    while (i < chunk.size() && !closed) {
      if (escaped) {
        escaped = false;
        ++i;
      } else if (in_string) {
        i += FindAny(chunk.data() + i, chunk.size() - i, '"', '\\', '"', false);
        if (i == chunk.size()) break;
        escaped = chunk[i] == '\\';
        // A backslash keeps the string open; a quote ends it.
        in_string = escaped;
        ++i;
      } else {
        // Brackets of either kind count alike: the object ends where they balance, and the
        // parser tells of one out of place.
        const std::size_t quote =
            i + FindAny(chunk.data() + i, chunk.size() - i, '"', '"', '"', false);
        for (; i < quote && !closed; ++i) {
          const char c = chunk[i];
          if (c == '{' || c == '[') {
            ++depth;
          } else if (c == '}' || c == ']') {
            closed = --depth == 0;
          }
        }
        if (!closed && i < chunk.size()) {
          in_string = true;
          ++i;
        }
      }
    }
    // Checked before appending, so object_ never grows past the limit.
    if (object_.size() + i > kLongestObject) {
      Fail("an object longer than " + std::to_string(kLongestObject) + " bytes");
    }
    object_.append(chunk.substr(0, i));
    Consume(i);
    if (closed) return true;
  }
  return false;
}

Likeness LooksLikeJsonArray(const FirstBytes& first) noexcept {
  std::string_view bytes = WithoutByteOrderMark(first.bytes);
  const auto skip_space = [&bytes] {
    bytes.remove_prefix(std::min(bytes.find_first_not_of(" \t\r\n"), bytes.size()));
  };
  skip_space();
  if (!bytes.starts_with('[')) return Likeness::kNone;
  bytes.remove_prefix(1);
  skip_space();
  if (bytes.starts_with('{') || bytes.starts_with(']')) return Likeness::kPlainly;
  // With nothing after "[", bytes that were cut off may still go on to an object; a whole input
  // cannot.
  return bytes.empty() && !first.whole ? Likeness::kPerhaps : Likeness::kNone;
}

std::unique_ptr<EntrySource> MakeJsonSource(const Reading& reading) {
  return std::make_unique<JsonSource>(reading.input, reading.stamp, reading.warnings);
}

}  // namespace vorn
