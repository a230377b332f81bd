#pragma once

#include <cstdint>
#include <span>

namespace vond {

// One row of the error text table: an SCPI error/event number and its text.
struct ErrorText {
  int32_t code;
  const char* text;
};

// The table in its fixed order (101 rows).
std::span<const ErrorText> ErrorTextTable();

// The text of the first row with this code, or nullptr when the code has none.
const char* StandardErrorText(int32_t code);

}  // namespace vond
