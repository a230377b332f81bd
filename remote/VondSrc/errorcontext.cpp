#include "errorcontext.h"

#include <cstdint>

#include "driver.h"
#include "eeinfo.h"

namespace vond {
namespace {

constexpr int kContextLength = EeRecord::kMaxExtraLength;
// The longest escape of one byte.
constexpr int kMaxEscapeLength = 3;

bool IsControl(unsigned char c) {
  const unsigned char low = c & 0x7F;
  return low < 0x20 || low == 0x7F;
}

bool IsWhite(unsigned char c) { return (c & 0x7F) <= 0x20; }

// Writes c, escaped when it is a control character, into out; returns the
// number of characters.
int Escape(unsigned char c, char* out) {
  if (!IsControl(c)) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  out[0] = '\\';
  if (c == '\n' || c == '\r') {
    out[1] = c == '\n' ? 'n' : 'r';
    return 2;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  out[1] = kHex[c >> 4];
  out[2] = kHex[c & 0x0F];
  return 3;
}

}  // namespace

void FillErrorContext(EeInfo& error, const Driver& driver) {
  // One character more than fits: the unit's end may be cut away.
  char recent[kContextLength + 1];
  int count = driver.RecentInput(recent, kContextLength + 1);
  if (count > 0 && (recent[count - 1] == '\n' || recent[count - 1] == ';')) --count;
  while (count > 0 && IsWhite(static_cast<unsigned char>(recent[count - 1]))) --count;

  // The newest characters that fit, escaped, filled in from the back.
  char context[kContextLength];
  int start = kContextLength;
  for (int i = count - 1; i >= 0; --i) {
    char piece[kMaxEscapeLength];
    const int length = Escape(static_cast<unsigned char>(recent[i]), piece);
    if (length > start) break;
    start -= length;
    for (int k = 0; k < length; ++k) context[start + k] = piece[k];
  }
  error.SetExtraText(context + start, kContextLength - start);
}

}  // namespace vond
