/*
 * Gives callers that want no warnings one shared object, made on first use, whose Warn does
 * nothing.
 */
#include "listfile/warnings.h"

namespace vorn {

namespace {

class Unheard final : public Warnings {
 public:
  void Warn(Loss, std::string_view, std::uint64_t, std::string_view, std::string_view) override {}
};

}  // namespace

Warnings& Warnings::None() {
  static Unheard none;
  return none;
}

}  // namespace vorn
