#pragma once

#include <cstdint>
#include <string>

namespace cmn {

// value as `digits` binary digits, most significant first. Each digit is the
// remainder of a division by 2 with the sign of the value, so a negative
// value shows -1 for its odd digits ("00-1" for -1 with 3 digits). Empty for
// digits <= 0. At most maxLength characters: the text's start when longer.
std::string IntToBin(int32_t value, int32_t digits, size_t maxLength);

}  // namespace cmn
