// The control-word tests. None of them runs under the library's guard: they
// look at or set the control word themselves.

#include <cfenv>

#include "qvcmn_exports.h"
#include "fpu_probe.h"

TAVIK_C_EXPORT uint16_t Get8087CWP() {
  std::feclearexcept(FE_ALL_EXCEPT);
  return tavik::Get8087CW();
}

// The division under the application's default word, which traps invalid
// operations, zero divides and overflows; found here by the flags instead.
TAVIK_C_EXPORT void Test8087FloatP(double a, double b, double* c) {
  const uint16_t callers = tavik::Save8087CW();
  const double quotient =
      fpu_probe::DivideProbe(a, b, fpu_probe::UnmaskedExceptions(tavik::kDefault8087CW));
  tavik::Restore8087CW(callers);
  if (c) *c = quotient;
}

TAVIK_C_EXPORT int32_t Test8087IntP(int32_t a, int32_t b) { return fpu_probe::IntDivideProbe(a, b); }
