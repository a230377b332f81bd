// Probes through which a caller learns whether divisions raise exceptions in
// its current floating-point setting.

#include "fpu_probe.h"
#include "qvMath.h"

QVMATH_API int32_t Test8087Int(int32_t vConst, int32_t vIn) {
  return fpu_probe::IntDivideProbe(vConst, vIn);
}

QVMATH_API void Test8087Float(double vConst, double vIn, double* vOut) {
  if (vOut) *vOut = fpu_probe::DivideProbe(vConst, vIn, fpu_probe::TrappingNow());
}
