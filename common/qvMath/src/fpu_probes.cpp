// Probes through which a caller learns whether divisions raise exceptions in
// its current floating-point setting.

#include "fpu_probe.h"
#include "qvmath_exports.h"

TAVIK_C_EXPORT int32_t Test8087Int(int32_t vConst, int32_t vIn) {
  return fpu_probe::IntDivideProbe(vConst, vIn);
}

TAVIK_C_EXPORT void Test8087Float(double vConst, double vIn, double* vOut) {
  if (vOut) *vOut = fpu_probe::DivideProbe(vConst, vIn, fpu_probe::TrappingNow());
}
