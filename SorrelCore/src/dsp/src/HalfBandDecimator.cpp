#include "HalfBandDecimator.h"

#include "InPlace.h"

#include <cmath>

namespace Sorrel {

void HalfBandDecimate(VecCplx32& out, const VecCplx32& in, const HalfBandFilter& filter) {
  const int h = (filter.taps - 1) / 2;
  const int pairs = (h + 1) / 2;
  const int len = in.GetSize();
  const int count = len > 2 * h ? (len - 2 * h + 1) / 2 : 0;
  out.Resize(count);
  const float* c = filter.coefs;
  for (int k = 0; k < count; ++k) {
    const int center = h + 2 * k;
    float re = c[0] * in[center].re;
    float im = c[0] * in[center].im;
    for (int m = 1; m <= pairs; ++m) {
      const Cplx32 lo = in[center - (2 * m - 1)];
      const Cplx32 hi = in[center + (2 * m - 1)];
      re += c[m] * (lo.re + hi.re);
      im += c[m] * (lo.im + hi.im);
    }
    out[k] = Cplx32{re, im};
  }
}

void RunDecimationChain(VecCplx32& a, VecCplx32& b, int stages, bool finalStage, const HalfBandFilter& stage,
                        const HalfBandFilter& last) {
  VecCplx32* from = &a;
  VecCplx32* to = &b;
  const int passes = stages + (finalStage ? 1 : 0);
  for (int i = 0; i < passes; ++i) {
    HalfBandDecimate(*to, *from, i < stages ? stage : last);
    VecCplx32* t = from;
    from = to;
    to = t;
  }
  if (from != &a) CopyView(a, b);
}

int HalfBandStageCount(double fs, double span) {
  const double n = std::log(fs / span * 0.5) / static_cast<double>(0.6931472f);
  if (!(n >= 1.0)) return 0;  // also a zero, negative or undefined ratio
  return n >= 30.0 ? 30 : static_cast<int>(n);
}

int HalfBandInputLength(int outLength, int stages, bool finalStage) {
  int length = outLength;
  if (finalStage) length = (length + 25) * 2;
  for (int i = 0; i < stages; ++i) length = (length + 13) * 2;
  return length;
}

double ShiftToBaseband(double sourceCenter, double requestCenter, double fs) {
  double x = (sourceCenter - requestCenter) / fs;
  x -= std::trunc(x);
  if (x < 0) x += 1.0;
  if (x >= 1.0) x -= 1.0;
  return x;
}

}  // namespace Sorrel
