// atan2 on two values at a time in one SSE2 register, without branches.
//
// With a = max(|x|, |y|) and b = min(|x|, |y|) the angle atan(b / a) lies in
// [0, pi/4]. For b <= a/2 it is atan(s), s = b / a <= 1/2; above, it is
// pi/4 + atan(s), s = (b - a) / (b + a) in (-1/3, 0], where b - a is exact
// (a/2 <= b <= a), so s carries the rounding of one sum and one quotient
// only. atan(s) = s + s t P(t), t = s^2, with P a degree-11 polynomial fitted
// to (atan(s) / s - 1) / t over t in [0, 1/4] (relative error of the term
// below 5e-18 of s). The quadrant then gives atan2(|y|, x) = K + sigma
// atan(s) with K a multiple of pi/4 (kept in two parts, each multiple exact)
// and sigma = +-1, and the sign of y goes onto the result: atan2 is odd in y,
// zeros included.

#include "fsp/atan2_batch.h"

#include <emmintrin.h>

#include <cmath>

namespace fsp {
namespace {

// pi/4 = kQuarterPiHigh + kQuarterPiLow; kQuarterPiHigh has 50 significant
// bits, so its multiples by 0 .. 4 are exact.
constexpr double kQuarterPiHigh = 0x1.921fb54442d18p-1;
constexpr double kQuarterPiLow = 0x1.1a62633145c07p-55;

constexpr double kP[12] = {-0.33333333333332993,  0.1999999999990562,    -0.1428571427658835,
                           0.1111111066777483,    -0.0909089643476823,   0.07692076702477386,
                           -0.06663837449639225,  0.05858470536779825,   -0.051227292808425653,
                           0.041884355911665984,  -0.027464532442103867, 0.010136656388649988};

// Two lanes of doubles in one SSE2 register (the baseline of x86-64), in
// intrinsics: with generic vectors the compiler turns the lane selections
// into scalar compares. Each lane computes exactly what the scalar
// expression would, so the lane a value falls in never matters.
using Lanes = __m128d;
constexpr int kLanes = 2;

inline Lanes Splat(double v) { return _mm_set1_pd(v); }
// Lanes of a where the mask is set, of b elsewhere.
inline Lanes Select(Lanes mask, Lanes a, Lanes b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
inline Lanes Add(Lanes a, Lanes b) { return _mm_add_pd(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm_mul_pd(a, b); }
// c0 + c1 t.
inline Lanes Linear(double c0, double c1, Lanes t) { return Add(Splat(c0), Mul(Splat(c1), t)); }

__attribute__((always_inline)) inline Lanes Atan2Lanes(Lanes y, Lanes x) {
  const Lanes signBit = Splat(-0.0), zero = _mm_setzero_pd(), one = Splat(1.0);
  const Lanes ay = _mm_andnot_pd(signBit, y), ax = _mm_andnot_pd(signBit, x);
  const Lanes swap = _mm_cmpgt_pd(ay, ax);
  const Lanes a = Select(swap, ay, ax);
  const Lanes b = Select(swap, ax, ay);
  const Lanes upper = _mm_cmpgt_pd(b, Mul(Splat(0.5), a));
  const Lanes s = _mm_div_pd(Select(upper, _mm_sub_pd(b, a), b), Select(upper, Add(b, a), a));
  // P(t) by Estrin's scheme: a short chain of dependent operations.
  const Lanes t = Mul(s, s), t2 = Mul(t, t), t4 = Mul(t2, t2), t8 = Mul(t4, t4);
  const Lanes p01 = Linear(kP[0], kP[1], t), p23 = Linear(kP[2], kP[3], t), p45 = Linear(kP[4], kP[5], t);
  const Lanes p67 = Linear(kP[6], kP[7], t), p89 = Linear(kP[8], kP[9], t), pAB = Linear(kP[10], kP[11], t);
  const Lanes p = Add(Add(Add(p01, Mul(p23, t2)), Mul(Add(p45, Mul(p67, t2)), t4)), Mul(Add(p89, Mul(pAB, t2)), t8));
  // The multiple of pi/4 and the sign of atan(s) in each octant: swapped
  // axes give pi/2 - angle, x < 0 (or x = -0, told by the sign of 1 with
  // the sign of x) gives pi - angle.
  Lanes multiple = _mm_and_pd(upper, one);
  multiple = Select(swap, _mm_sub_pd(Splat(2.0), multiple), multiple);
  const Lanes left = _mm_cmplt_pd(_mm_or_pd(one, _mm_and_pd(signBit, x)), zero);
  multiple = Select(left, _mm_sub_pd(Splat(4.0), multiple), multiple);
  const Lanes r = _mm_xor_pd(s, _mm_and_pd(_mm_xor_pd(swap, left), signBit));
  const Lanes angle = Add(Mul(multiple, Splat(kQuarterPiHigh)),
                          Add(r, Add(Mul(Mul(r, t), p), Mul(multiple, Splat(kQuarterPiLow)))));
  return _mm_or_pd(angle, _mm_and_pd(signBit, y));
}

// The lanes the arithmetic above covers (a bit each): neither value NaN and
// 0 < max(|x|, |y|) <= 2^1000. Outside, b + a could overflow, or a zero or
// an infinity needs the quadrant rules; those lanes are rare and go to
// std::atan2.
inline int RegularLanes(Lanes y, Lanes x) {
  const Lanes signBit = Splat(-0.0);
  const Lanes a = _mm_max_pd(_mm_andnot_pd(signBit, y), _mm_andnot_pd(signBit, x));
  const Lanes inRange = _mm_and_pd(_mm_cmpgt_pd(a, _mm_setzero_pd()), _mm_cmple_pd(a, Splat(0x1p1000)));
  return _mm_movemask_pd(_mm_and_pd(_mm_cmpord_pd(y, x), inRange));
}

// Two values: the arithmetic for regular lanes, std::atan2 for the others,
// the axes settled as atan2Guarded when guarded. Both values are read before
// out is written, so out may be y or x.
template <bool kGuarded>
__attribute__((always_inline)) inline void Atan2Pair(const double* y, const double* x, double* out) {
  const Lanes vy = _mm_loadu_pd(y), vx = _mm_loadu_pd(x);
  Lanes angle = Atan2Lanes(vy, vx);
  const int regular = RegularLanes(vy, vx);
  if (regular != (1 << kLanes) - 1) [[unlikely]] {
    double ly[kLanes], lx[kLanes], la[kLanes];
    _mm_storeu_pd(ly, vy);
    _mm_storeu_pd(lx, vx);
    _mm_storeu_pd(la, angle);
    for (int j = 0; j < kLanes; ++j)
      if ((regular & (1 << j)) == 0) la[j] = std::atan2(ly[j], lx[j]);
    angle = _mm_loadu_pd(la);
  }
  if constexpr (kGuarded) {
    // y != 0 (NaN included): x = 0 gives +-pi/2 by y > 0; y = 0 gives pi for
    // x < 0 and 0 otherwise.
    const Lanes zero = _mm_setzero_pd(), offXAxis = _mm_cmpneq_pd(vy, zero);
    const Lanes halfPi = Splat(2.0 * kQuarterPiHigh);
    const Lanes vertical = Select(_mm_cmpgt_pd(vy, zero), halfPi, _mm_xor_pd(halfPi, Splat(-0.0)));
    angle = Select(_mm_and_pd(_mm_cmpeq_pd(vx, zero), offXAxis), vertical, angle);
    const Lanes horizontal = _mm_and_pd(_mm_cmplt_pd(vx, zero), Splat(4.0 * kQuarterPiHigh));
    angle = Select(offXAxis, angle, horizontal);
  }
  _mm_storeu_pd(out, angle);
}

template <bool kGuarded>
void Atan2Loop(const double* y, const double* x, double* out, int n) {
  int k = 0;
  for (; k + kLanes <= n; k += kLanes) Atan2Pair<kGuarded>(y + k, x + k, out + k);
  if (k < n) {
    // The last value, beside (1, 1) in the spare lane.
    double lastY[kLanes] = {y[k], 1.0}, lastX[kLanes] = {x[k], 1.0}, angle[kLanes];
    Atan2Pair<kGuarded>(lastY, lastX, angle);
    out[k] = angle[0];
  }
}

}  // namespace

void fspAtan2Batch(const double* y, const double* x, double* out, int n) { Atan2Loop<false>(y, x, out, n); }

void fspAtan2GuardedBatch(const double* y, const double* x, double* out, int n) { Atan2Loop<true>(y, x, out, n); }

void fspSymbolStepComponents(const double* i, const double* q, int start, int first, int count, double* y,
                             double* x) {
  int c = 0;
  if (count > 0 && first == start) {
    y[0] = q[first];
    x[0] = i[first];
    c = 1;
  }
  // Two steps per SSE2 register, each lane the scalar expression
  // q[k] i[k-1] - i[k] q[k-1] and i[k] i[k-1] + q[k] q[k-1].
  for (; c + kLanes <= count; c += kLanes) {
    const int k = first + c;
    const Lanes iNow = _mm_loadu_pd(i + k), qNow = _mm_loadu_pd(q + k);
    const Lanes iBefore = _mm_loadu_pd(i + k - 1), qBefore = _mm_loadu_pd(q + k - 1);
    _mm_storeu_pd(y + c, _mm_sub_pd(Mul(qNow, iBefore), Mul(iNow, qBefore)));
    _mm_storeu_pd(x + c, Add(Mul(iNow, iBefore), Mul(qNow, qBefore)));
  }
  for (; c < count; ++c) {
    const int k = first + c;
    y[c] = q[k] * i[k - 1] - i[k] * q[k - 1];
    x[c] = i[k] * i[k - 1] + q[k] * q[k - 1];
  }
}

}  // namespace fsp
