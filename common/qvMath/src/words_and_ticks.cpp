// Word helpers and the tick-difference conversion.

#include <cstdint>

#include "qvmath_exports.h"

TAVIK_C_EXPORT uint32_t HighWord(uint32_t value) { return value >> 16; }

TAVIK_C_EXPORT uint16_t LowWord(uint32_t value) { return uint16_t(value & 0xFFFF); }

TAVIK_C_EXPORT uint32_t SwapWords(uint32_t value) { return (value << 16) | (value >> 16); }

TAVIK_C_EXPORT void* OffsetHuge(void* address, int32_t offset) {
  // The offset is sign-extended before the unsigned addition, so -1 wraps round and steps one byte
  // back.
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) + uintptr_t(intptr_t(offset)));
}

TAVIK_C_EXPORT void TickToSecond(double period, uint32_t tick1, uint32_t tick2, double* second) {
  if (!second) return;
  double d = double(tick1) - double(tick2);
  // The result is never above zero ticks: 10 and 14 give -4, while 4294967295 and 4, across the
  // counter's wrap, give -5.
  if (d > 0) d -= 4294967296.0;
  *second = d * period;
}
