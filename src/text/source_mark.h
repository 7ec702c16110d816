#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vorn {

// Where an entry came from, written beside it when the user asks (--source): the name of
// its input as the command line gave it ("-" for standard input, as --check names it) and
// the entry's number in that input, counted from 1 as every message counts entries. A sink
// makes the bytes that go before the number once an input, the name spelled as its format
// needs, and then writes them and the number with each entry: no allocation and no look at
// the name an entry.
class SourceMark {
 public:
  // An entry's number has at most this many digits.
  static constexpr std::size_t kMostDigits = 20;

  // Whether the mark is made for the input of `turn` (EntrySink::input_turn).
  bool IsFor(std::uint64_t turn) const noexcept { return made_ && turn == turn_; }
  // Makes it for the input of `turn`, named `name`: `before_number` goes before each
  // entry's number. It must fit in `room` bytes with the number, or the input is refused
  // (64): only a name longer than any the system opens could be too long.
  void Make(std::uint64_t turn, const std::string& name, std::string before_number,
            std::size_t room);
  // The most bytes Put writes.
  std::size_t size() const noexcept { return before_number_.size() + kMostDigits; }
  char* Put(char* out, std::uint64_t number) const noexcept {
    std::memcpy(out, before_number_.data(), before_number_.size());
    out += before_number_.size();
    return std::to_chars(out, out + kMostDigits, number).ptr;
  }

 private:
  std::string before_number_;
  std::uint64_t turn_ = 0;
  bool made_ = false;
};

// The members JSON's object carries after its nine, up to the number:
// ,"source":"lists/a.bbs","source_entry":
// the name as the program's JSON writes every name (json_string.h).
std::string JsonSourceMembers(std::string_view name);

// The name as a table's cell shows it: as the program's messages show a name, on one line
// (message_text.h), so that no cell holds a line end or a tab, every cell is UTF-8 and no
// two names are written alike.
std::string TableSourceName(std::string_view name);

}  // namespace vorn
