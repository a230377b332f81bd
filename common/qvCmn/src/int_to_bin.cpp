#include "cmn/int_to_bin.h"

#include <algorithm>

namespace cmn {

std::string IntToBin(int32_t value, int32_t digits, size_t maxLength) {
  if (digits <= 0) return {};
  // After at most 32 halvings the value is 0 and every further digit is "0".
  std::string low;  // the significant digits, least significant first
  int32_t remaining = digits;
  while (remaining > 0 && value != 0) {
    const int32_t r = value % 2;
    low += r == 0 ? "0" : (r == 1 ? "1" : "1-");  // reversed below
    value /= 2;
    --remaining;
  }
  std::reverse(low.begin(), low.end());
  std::string text(std::min<size_t>(size_t(remaining), maxLength), '0');
  text += low.substr(0, maxLength - text.size());
  return text;
}

}  // namespace cmn
