#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::testing {

// The fields of one 173-byte list entry, for building fixtures byte by byte without the
// program's own layout code. Text fields are given as their whole character areas (shorter
// ones are filled with `filler`); length bytes default to the text's length.
struct EntryFields {
  std::string phone = "555-0100";
  std::string system = "Test System";
  std::string sysop = "Test Sysop";
  std::string description = "A test board";
  std::string speed = "2400";
  std::string software = "TestWare";
  std::int32_t first_date = 0;
  std::int32_t last_date = 0;
  std::string added_by = "Tester";
  char filler = ' ';
  int phone_length = -1;  // -1: the text's own length
};

std::string EntryBytes(const EntryFields& fields);

// The six raw-text lines that the entry gives, CR LF each.
std::string RawGroup(const EntryFields& fields);

}  // namespace vorn::testing
