#include "fpu_probe.h"

#include <cfenv>

namespace fpu_probe {

int UnmaskedExceptions(uint16_t controlWord) {
  // The x87 mask bits sit where the matching status flags do.
  return ~int(controlWord) & FE_ALL_EXCEPT;
}

int TrappingNow() {
  uint16_t x87Word;
  uint32_t mxcsr;
  asm volatile("fnstcw %0" : "=m"(x87Word));
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  // MXCSR's mask bits are the x87 ones, 7 places higher.
  return UnmaskedExceptions(x87Word) | UnmaskedExceptions(uint16_t((mxcsr >> 7) & 0x3F));
}

double DivideProbe(double a, double b, int trapping) {
  std::fenv_t callers;
  std::feholdexcept(&callers);  // saves, clears the flags, masks everything
  volatile double dividend = a;
  volatile double divisor = b;
  volatile double quotient = dividend / divisor;
  const bool raised = std::fetestexcept(trapping & FE_ALL_EXCEPT) != 0;
  std::fesetenv(&callers);
  return raised ? kFloatFault : quotient;
}

int32_t IntDivideProbe(int32_t a, int32_t b) {
  if (b == 0 || (a == INT32_MIN && b == -1)) return kIntegerFault;
  return a / b;
}

}  // namespace fpu_probe
