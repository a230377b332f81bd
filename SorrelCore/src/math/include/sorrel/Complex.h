#pragma once

#include "sorrel/Cplx.h"
#include "sorrel/SorrelApi.h"

namespace Sorrel {

class UnitTestRecorder;

// Scalar complex arithmetic in single and double precision. Holds no data.
class SORREL_API Complex {
 public:
  static Cplx32 Cplx(float re, float im);
  static Cplx64 Cplx(double re, double im);
  static Cplx32 Cplx(float angle);  // {cos, sin}, radians
  static Cplx64 Cplx(double angle);
  static Cplx32 Conj(Cplx32 z);
  static Cplx64 Conj(Cplx64 z);
  static Cplx32 MulConj(Cplx32 a, Cplx32 b);  // a * conj(b)
  static Cplx64 MulConj(Cplx64 a, Cplx64 b);
  static Cplx32 Recip(Cplx32 z);  // 1 / z; non-finite parts for zero
  static Cplx64 Recip(Cplx64 z);
  static float Mag(Cplx32 z);
  static double Mag(Cplx64 z);
  static float MagSqr(Cplx32 z);
  static double MagSqr(Cplx64 z);
  static float Phase(Cplx32 z);  // atan2(im, re), radians
  static double Phase(Cplx64 z);

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
