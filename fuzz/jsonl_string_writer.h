// A JSON string written from the choices, apart from the lines it goes into, since what it
// must read as follows rules of its own: UTF-8, escapes and surrogate pairs.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "jsonl_choices.h"
#include "text/code_page.h"
#include "text_entry_model.h"

namespace vorn::fuzzing {

// One JSON string from the choices, added to `text`: bytes as they come (UTF-8 or not),
// characters of the table, combining marks, any \u escape (surrogates too), characters
// beyond the first 65536 as UTF-8 or as a pair of escapes. What JSON says it holds is what Write
// gives: runs of bytes as UTF-8, each parted from the next by an escape; a high surrogate followed
// by a \u escape of a low one is the character of the pair, and a surrogate alone a character
// without a byte. One writer writes one string.
class JsonStringWriter {
 public:
  JsonStringWriter(Choices& in, std::string& text) : in_(in), text_(text) {}

  ModelText Write() {
    text_ += '"';
    const unsigned pieces = in_.Next() % 48;
    for (unsigned i = 0; i < pieces; ++i) {
      const unsigned kind = in_.Next();
      switch (kind % 8) {
        case 4:
          Character(vorn::kCodePage437[in_.Next()], kind / 8);
          break;
        case 5: {
          const unsigned high = in_.Next();
          Escape(high << 8 | in_.Next(), kind / 8 | 1);
          break;
        }
        case 6: {
          const unsigned high = in_.Next() % 0x10;
          const unsigned middle = in_.Next();
          Character(0x10000 + (high << 16 | middle << 8 | in_.Next()), kind / 8);
          break;
        }
        case 7: {
          // Now and then a combining mark, which may accent the letter before it.
          if ((kind & 0x40) != 0) {
            Character(0x0300 + in_.Next() % 0x70, kind / 8);
            break;
          }
          const unsigned high = in_.Next();
          Character(0x80 + (high << 8 | in_.Next()) % 0xFF80, kind / 8);
          break;
        }
        default: {
          const unsigned byte = in_.Next();
          if (byte < 0x20 || byte == '"' || byte == '\\') {
            Escape(byte, kind / 8);
          } else {
            Raw(std::string(1, static_cast<char>(byte)));
          }
          break;
        }
      }
    }
    EndRun();
    LoneHigh();
    text_ += '"';
    return value_;
  }

 private:
  // `how`: bit 0 a \u escape even where a short one exists, bit 1 upper case hexadecimal,
  // bit 2 a character as an escape even where it may stand as it is.
  void Character(char32_t character, unsigned how) {
    const bool may_stand = character >= 0x20 && character != '"' && character != '\\';
    if (!may_stand || (how & 4) != 0) {
      Escape(character, how);
      return;
    }
    std::string utf8;
    if (character < 0x80) {
      utf8 = {static_cast<char>(character)};
    } else if (character < 0x800) {
      utf8 = {static_cast<char>(0xC0 | character >> 6),
              static_cast<char>(0x80 | (character & 0x3F))};
    } else if (character < 0x10000) {
      utf8 = {static_cast<char>(0xE0 | character >> 12),
              static_cast<char>(0x80 | (character >> 6 & 0x3F)),
              static_cast<char>(0x80 | (character & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xF0 | character >> 18),
              static_cast<char>(0x80 | (character >> 12 & 0x3F)),
              static_cast<char>(0x80 | (character >> 6 & 0x3F)),
              static_cast<char>(0x80 | (character & 0x3F))};
    }
    Raw(utf8);
  }

  void Raw(const std::string& bytes) {
    LoneHigh();
    run_ += bytes;
    text_ += bytes;
  }

  void Escape(char32_t character, unsigned how) {
    EndRun();
    const char* const hex = (how & 2) != 0 ? "\\u%04X" : "\\u%04x";
    char escape[16];
    if (character > 0xFFFF) {
      const char32_t bits = character - 0x10000;
      std::snprintf(escape, sizeof escape, hex, static_cast<unsigned>(0xD800 + (bits >> 10)));
      text_ += escape;
      std::snprintf(escape, sizeof escape, hex, static_cast<unsigned>(0xDC00 + (bits & 0x3FF)));
      text_ += escape;
      LoneHigh();
      value_.Character(character);
      return;
    }
    constexpr std::string_view kShort = "\"\"\\\\//\bb\ff\nn\rr\tt";
    for (std::size_t i = 0; i < kShort.size() && (how & 1) == 0; i += 2) {
      if (static_cast<char32_t>(kShort[i]) != character) continue;
      text_ += '\\';
      text_ += kShort[i + 1];
      LoneHigh();
      value_.Character(character);
      return;
    }
    std::snprintf(escape, sizeof escape, hex, static_cast<unsigned>(character));
    text_ += escape;
    if (high_ != 0 && character >= 0xDC00 && character <= 0xDFFF) {
      value_.Character(0x10000 + ((high_ - 0xD800) << 10) + (character - 0xDC00));
      high_ = 0;
      return;
    }
    LoneHigh();
    if (character >= 0xD800 && character <= 0xDBFF) {
      high_ = character;
    } else {
      value_.Character(character);
    }
  }

  void EndRun() {
    value_.Utf8(run_);
    run_.clear();
  }
  void LoneHigh() {
    if (high_ == 0) return;
    value_.Character(high_);
    high_ = 0;
  }

  Choices& in_;
  std::string& text_;
  ModelText value_;
  std::string run_;    // the bytes since the last escape, still to be read as UTF-8
  char32_t high_ = 0;  // a high surrogate escaped, waiting for a low one
};

}  // namespace vorn::fuzzing
