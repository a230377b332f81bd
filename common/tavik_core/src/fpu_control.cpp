#include "tavik/fpu_control.h"

#include <cfenv>

namespace tavik {
namespace {

constexpr uint32_t kMxcsrMaskBits = 0x1F80;      // exception masks, bits 7-12
constexpr uint32_t kMxcsrRoundingBits = 0x6000;  // rounding control, bits 13-14

uint32_t readMxcsr() {
  uint32_t value;
  asm volatile("stmxcsr %0" : "=m"(value));
  return value;
}

void writeMxcsr(uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value)); }

void writeX87(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

// Loads the x87 word and gives MXCSR the same exception masks and rounding.
void loadControlWord(uint16_t word) {
  std::feclearexcept(FE_ALL_EXCEPT);
  writeX87(word);
  uint32_t mxcsr = readMxcsr() & ~(kMxcsrMaskBits | kMxcsrRoundingBits);
  mxcsr |= (uint32_t(word) & 0x3F) << 7;
  mxcsr |= (uint32_t(word) & 0x0C00) << 3;
  writeMxcsr(mxcsr);
}

}  // namespace

uint16_t Get8087CW() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

uint16_t Save8087CW() {
  uint16_t saved = Get8087CW();
  loadControlWord(kLoaded8087CW);
  return saved;
}

void Restore8087CW(uint16_t word) { loadControlWord(word); }

}  // namespace tavik
