#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace vorn {

// Where an entry came from, written beside it when the user asks (--source): the name of
// its input as the command line gave it ("standard input" for standard input, as --check and --diff
// name it) and the entry's number in that input, counted from 1 as every message counts entries. A
// sink makes the bytes that go before the number once an input, the name spelled as its format
// needs, and then writes them and the number with each entry: no allocation and no look at
// the name an entry.
struct SourceMark {
  // An entry's number has at most this many digits.
  static constexpr std::size_t kMostDigits = 20;

  std::string before_number;
  // 1 when the name is a table's text written after the formula guard's apostrophe.
  unsigned guarded = 0;

  // The most bytes Put writes.
  std::size_t size() const noexcept { return before_number.size() + kMostDigits; }
  char* Put(char* out, std::uint64_t number) const noexcept {
    std::memcpy(out, before_number.data(), before_number.size());
    out += before_number.size();
    return std::to_chars(out, out + kMostDigits, number).ptr;
  }
};

// What a sink knows of the input of the entry it is writing (see EntrySink): its name in
// messages, kept by reference where the job keeps it; whether it is standard input; and two
// counts that change, one whenever the entries' input does, the other whenever an input is
// begun (a new one's name may then stand where the last one's stood).
struct InputOfEntry {
  const std::string& name;
  bool standard;
  std::uint64_t turn;
  std::uint64_t begun;

  // The name as the command line gave it.
  std::string_view given() const noexcept {
    return standard ? std::string_view("standard input") : name;
  }
};

// The marks of the inputs a sink writes the entries of, each made once, with its input's
// first entry: while the input stays the same, one comparison finds its mark, and a look-up
// among the inputs' when a gathering stage hands on the entries of many in its order.
class SourceMarks {
 public:
  // The mark of `input`'s entries, made by `make` (the bytes before the number, from the
  // name as given) when it is not yet. With the number it must fit in `room` bytes, or the
  // input is refused (64): only a name longer than any the system opens could be too long.
  template <typename Make>
  const SourceMark& Of(const InputOfEntry& input, std::size_t room, const Make& make) {
    if (current_ != nullptr && input.turn == turn_) [[likely]]
      return *current_;
    if (input.begun != begun_) marks_.clear();
    begun_ = input.begun;
    turn_ = input.turn;
    const auto [found, made] = marks_.try_emplace({&input.name, input.standard});
    current_ = nullptr;
    if (made) {
      found->second = make(input.given());
      if (found->second.size() > room) {
        marks_.erase(found);
        Refuse(input.name);
      }
    }
    current_ = &found->second;
    return *current_;
  }

 private:
  [[noreturn]] static void Refuse(const std::string& name);

  std::map<std::pair<const std::string*, bool>, SourceMark> marks_;
  const SourceMark* current_ = nullptr;
  std::uint64_t turn_ = 0;
  std::uint64_t begun_ = 0;
};

// The members JSON's object carries after its nine, up to the number:
// ,"source":"lists/a.bbs","source_entry":
// the name as the program's JSON writes every name (json_string.h).
SourceMark JsonSourceMark(std::string_view given);

// The name as a table's cell shows it: as the program's messages show a name, on one line
// (message_text.h), so that no cell holds a line end or a tab, every cell is UTF-8 and no
// two names are written alike.
std::string TableSourceName(std::string_view given);

}  // namespace vorn
