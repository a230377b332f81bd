#pragma once

// The arithmetic of the batch atan2 (fsp/atan2_batch.h) over registers of
// any width: Ops names the register and its element-wise operations (the
// two lanes of SSE2, atan2_batch.cpp; the four of AVX, atan2_batch_avx.cpp,
// which includes this under AVX's target). Each lane computes exactly what
// the scalar expression would, so neither the lane a value falls in nor the
// width ever changes an angle.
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

#include <cmath>

namespace fsp::atan2_lanes {

// pi/4 = kQuarterPiHigh + kQuarterPiLow; kQuarterPiHigh has 50 significant
// bits, so its multiples by 0 .. 4 are exact.
inline constexpr double kQuarterPiHigh = 0x1.921fb54442d18p-1;
inline constexpr double kQuarterPiLow = 0x1.1a62633145c07p-55;

inline constexpr double kP[12] = {-0.33333333333332993,  0.1999999999990562,    -0.1428571427658835,
                                  0.1111111066777483,    -0.0909089643476823,   0.07692076702477386,
                                  -0.06663837449639225,  0.05858470536779825,   -0.051227292808425653,
                                  0.041884355911665984,  -0.027464532442103867, 0.010136656388649988};

// Ops: the register type Lanes, kLanes doubles wide, and static Splat,
// Zero, Load, Store, Add, Sub, Mul, Div, Max, And, AndNot (~a & b), Or, Xor,
// the ordered comparisons Gt, Lt, Le, Eq and Ordered, the unordered Ne (a
// mask of all ones per lane where true), and Mask (a bit per lane, lane 0
// lowest). Written with intrinsics: with generic vectors the compiler turns
// the lane selections into scalar compares.
template <class Ops>
struct Kernel {
  using Lanes = typename Ops::Lanes;
  static constexpr int kLanes = Ops::kLanes;

  // Lanes of a where the mask is set, of b elsewhere.
  __attribute__((always_inline)) static Lanes Select(Lanes mask, Lanes a, Lanes b) {
    return Ops::Or(Ops::And(mask, a), Ops::AndNot(mask, b));
  }
  // c0 + c1 t.
  __attribute__((always_inline)) static Lanes Linear(double c0, double c1, Lanes t) {
    return Ops::Add(Ops::Splat(c0), Ops::Mul(Ops::Splat(c1), t));
  }

  __attribute__((always_inline)) static Lanes Angles(Lanes y, Lanes x) {
    const Lanes signBit = Ops::Splat(-0.0), zero = Ops::Zero(), one = Ops::Splat(1.0);
    const Lanes ay = Ops::AndNot(signBit, y), ax = Ops::AndNot(signBit, x);
    const Lanes swap = Ops::Gt(ay, ax);
    const Lanes a = Select(swap, ay, ax);
    const Lanes b = Select(swap, ax, ay);
    const Lanes upper = Ops::Gt(b, Ops::Mul(Ops::Splat(0.5), a));
    const Lanes s = Ops::Div(Select(upper, Ops::Sub(b, a), b), Select(upper, Ops::Add(b, a), a));
    // P(t) by Estrin's scheme: a short chain of dependent operations.
    const Lanes t = Ops::Mul(s, s), t2 = Ops::Mul(t, t), t4 = Ops::Mul(t2, t2), t8 = Ops::Mul(t4, t4);
    const Lanes p01 = Linear(kP[0], kP[1], t), p23 = Linear(kP[2], kP[3], t), p45 = Linear(kP[4], kP[5], t);
    const Lanes p67 = Linear(kP[6], kP[7], t), p89 = Linear(kP[8], kP[9], t), pAB = Linear(kP[10], kP[11], t);
    const Lanes p = Ops::Add(Ops::Add(Ops::Add(p01, Ops::Mul(p23, t2)), Ops::Mul(Ops::Add(p45, Ops::Mul(p67, t2)), t4)),
                             Ops::Mul(Ops::Add(p89, Ops::Mul(pAB, t2)), t8));
    // The multiple of pi/4 and the sign of atan(s) in each octant: swapped
    // axes give pi/2 - angle, x < 0 (or x = -0, told by the sign of 1 with
    // the sign of x) gives pi - angle.
    Lanes multiple = Ops::And(upper, one);
    multiple = Select(swap, Ops::Sub(Ops::Splat(2.0), multiple), multiple);
    const Lanes left = Ops::Lt(Ops::Or(one, Ops::And(signBit, x)), zero);
    multiple = Select(left, Ops::Sub(Ops::Splat(4.0), multiple), multiple);
    const Lanes r = Ops::Xor(s, Ops::And(Ops::Xor(swap, left), signBit));
    const Lanes angle =
        Ops::Add(Ops::Mul(multiple, Ops::Splat(kQuarterPiHigh)),
                 Ops::Add(r, Ops::Add(Ops::Mul(Ops::Mul(r, t), p), Ops::Mul(multiple, Ops::Splat(kQuarterPiLow)))));
    return Ops::Or(angle, Ops::And(signBit, y));
  }

  // The lanes the arithmetic above covers (a bit each): neither value NaN
  // and 0 < max(|x|, |y|) <= 2^1000. Outside, b + a could overflow, or a
  // zero or an infinity needs the quadrant rules; those lanes are rare and
  // go to std::atan2.
  __attribute__((always_inline)) static int RegularLanes(Lanes y, Lanes x) {
    const Lanes signBit = Ops::Splat(-0.0);
    const Lanes a = Ops::Max(Ops::AndNot(signBit, y), Ops::AndNot(signBit, x));
    const Lanes inRange = Ops::And(Ops::Gt(a, Ops::Zero()), Ops::Le(a, Ops::Splat(0x1p1000)));
    return Ops::Mask(Ops::And(Ops::Ordered(y, x), inRange));
  }

  // kLanes values: the arithmetic for regular lanes, std::atan2 for the
  // others, the axes settled as atan2Guarded when guarded. All values are
  // read before out is written, so out may be y or x.
  template <bool kGuarded>
  __attribute__((always_inline)) static void Group(const double* y, const double* x, double* out) {
    const Lanes vy = Ops::Load(y), vx = Ops::Load(x);
    Lanes angle = Angles(vy, vx);
    const int regular = RegularLanes(vy, vx);
    if (regular != (1 << kLanes) - 1) [[unlikely]] {
      double ly[kLanes], lx[kLanes], la[kLanes];
      Ops::Store(ly, vy);
      Ops::Store(lx, vx);
      Ops::Store(la, angle);
      for (int j = 0; j < kLanes; ++j)
        if ((regular & (1 << j)) == 0) la[j] = std::atan2(ly[j], lx[j]);
      angle = Ops::Load(la);
    }
    if constexpr (kGuarded) {
      // y != 0 (NaN included): x = 0 gives +-pi/2 by y > 0; y = 0 gives pi
      // for x < 0 and 0 otherwise.
      const Lanes zero = Ops::Zero(), offXAxis = Ops::Ne(vy, zero);
      const Lanes halfPi = Ops::Splat(2.0 * kQuarterPiHigh);
      const Lanes vertical = Select(Ops::Gt(vy, zero), halfPi, Ops::Xor(halfPi, Ops::Splat(-0.0)));
      angle = Select(Ops::And(Ops::Eq(vx, zero), offXAxis), vertical, angle);
      const Lanes horizontal = Ops::And(Ops::Lt(vx, zero), Ops::Splat(4.0 * kQuarterPiHigh));
      angle = Select(offXAxis, angle, horizontal);
    }
    Ops::Store(out, angle);
  }

  // The step components of fsp/atan2_batch.h, kLanes steps at a time, each
  // lane (and the tail) the scalar q[k] i[k-1] - i[k] q[k-1] and
  // i[k] i[k-1] + q[k] q[k-1].
  static void StepComponents(const double* i, const double* q, int start, int first, int count, double* y,
                             double* x) {
    int c = 0;
    if (count > 0 && first == start) {
      y[0] = q[first];
      x[0] = i[first];
      c = 1;
    }
    for (; c + kLanes <= count; c += kLanes) {
      const int k = first + c;
      const Lanes iNow = Ops::Load(i + k), qNow = Ops::Load(q + k);
      const Lanes iBefore = Ops::Load(i + k - 1), qBefore = Ops::Load(q + k - 1);
      Ops::Store(y + c, Ops::Sub(Ops::Mul(qNow, iBefore), Ops::Mul(iNow, qBefore)));
      Ops::Store(x + c, Ops::Add(Ops::Mul(iNow, iBefore), Ops::Mul(qNow, qBefore)));
    }
    for (; c < count; ++c) {
      const int k = first + c;
      y[c] = q[k] * i[k - 1] - i[k] * q[k - 1];
      x[c] = i[k] * i[k - 1] + q[k] * q[k - 1];
    }
  }

  template <bool kGuarded>
  static void Loop(const double* y, const double* x, double* out, int n) {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) Group<kGuarded>(y + k, x + k, out + k);
    if (k < n) {
      // The last values, beside (1, 1) in the spare lanes.
      double lastY[kLanes], lastX[kLanes], angle[kLanes];
      for (int j = 0; j < kLanes; ++j) {
        lastY[j] = k + j < n ? y[k + j] : 1.0;
        lastX[j] = k + j < n ? x[k + j] : 1.0;
      }
      Group<kGuarded>(lastY, lastX, angle);
      for (int j = 0; k + j < n; ++j) out[k + j] = angle[j];
    }
  }
};

// The two-lane loops (atan2_batch.cpp) and the four-lane ones
// (atan2_batch_avx.cpp, only for processors with AVX), plain and guarded,
// and the step components: fspAtan2Batch, fspAtan2GuardedBatch and
// fspSymbolStepComponents take the widest the processor has.
void Atan2LoopSse2(const double* y, const double* x, double* out, int n);
void Atan2GuardedLoopSse2(const double* y, const double* x, double* out, int n);
void Atan2LoopAvx(const double* y, const double* x, double* out, int n);
void Atan2GuardedLoopAvx(const double* y, const double* x, double* out, int n);
void StepComponentsSse2(const double* i, const double* q, int start, int first, int count, double* y, double* x);
void StepComponentsAvx(const double* i, const double* q, int start, int first, int count, double* y, double* x);

}  // namespace fsp::atan2_lanes
