#pragma once

#include "convert/program_state.h"

namespace vorn {

// The code page 437 centred dot.
inline constexpr char kCentredDot = static_cast<char>(250);

// The mark that follows `mark` in the turn "*", centred dot, "+"; any other mark starts
// the turn again at "*".
constexpr char NextSpinner(char mark) {
  switch (mark) {
    case '*':
      return kCentredDot;
    case kCentredDot:
      return '+';
    default:
      return '*';
  }
}

inline void AdvanceSpinner(ProgramState& program) {
  program.spinner = NextSpinner(program.spinner);
}

}  // namespace vorn
