// atan2 on two values at a time in one SSE2 register (four in one AVX
// register where the processor has it), without branches.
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

#include <immintrin.h>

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

// The lanes: two doubles in one SSE2 register (the baseline of x86-64), or
// four in one AVX register where the processor has it, in intrinsics: with
// generic vectors the compiler turns the lane selections into scalar
// compares. The kernel (atan2_lanes.inc) is written once against the lane
// operations below and built for each width; AVX has no fused multiply-add,
// so both give every lane the same result to the bit.
namespace sse2 {

using Lanes = __m128d;
constexpr int kLanes = 2;

inline Lanes Splat(double v) { return _mm_set1_pd(v); }
inline Lanes Zero() { return _mm_setzero_pd(); }
inline Lanes Load(const double* p) { return _mm_loadu_pd(p); }
inline void Store(double* p, Lanes v) { _mm_storeu_pd(p, v); }
// Lanes of a where the mask is set, of b elsewhere.
inline Lanes Select(Lanes mask, Lanes a, Lanes b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
inline Lanes Add(Lanes a, Lanes b) { return _mm_add_pd(a, b); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm_sub_pd(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm_mul_pd(a, b); }
inline Lanes Div(Lanes a, Lanes b) { return _mm_div_pd(a, b); }
inline Lanes And(Lanes a, Lanes b) { return _mm_and_pd(a, b); }
inline Lanes Or(Lanes a, Lanes b) { return _mm_or_pd(a, b); }
inline Lanes Xor(Lanes a, Lanes b) { return _mm_xor_pd(a, b); }
inline Lanes AndNot(Lanes a, Lanes b) { return _mm_andnot_pd(a, b); }
inline Lanes Max(Lanes a, Lanes b) { return _mm_max_pd(a, b); }
inline Lanes Greater(Lanes a, Lanes b) { return _mm_cmpgt_pd(a, b); }
inline Lanes Less(Lanes a, Lanes b) { return _mm_cmplt_pd(a, b); }
inline Lanes LessEqual(Lanes a, Lanes b) { return _mm_cmple_pd(a, b); }
inline Lanes Equal(Lanes a, Lanes b) { return _mm_cmpeq_pd(a, b); }
inline Lanes NotEqual(Lanes a, Lanes b) { return _mm_cmpneq_pd(a, b); }
inline Lanes Ordered(Lanes a, Lanes b) { return _mm_cmpord_pd(a, b); }
inline int Signs(Lanes v) { return _mm_movemask_pd(v); }

#include "atan2_lanes.inc"

}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx")
namespace avx {

using Lanes = __m256d;
constexpr int kLanes = 4;

// The comparisons as SSE2's: ordered, false on NaN, except NotEqual.
inline Lanes Splat(double v) { return _mm256_set1_pd(v); }
inline Lanes Zero() { return _mm256_setzero_pd(); }
inline Lanes Load(const double* p) { return _mm256_loadu_pd(p); }
inline void Store(double* p, Lanes v) { _mm256_storeu_pd(p, v); }
inline Lanes Select(Lanes mask, Lanes a, Lanes b) {
  return _mm256_or_pd(_mm256_and_pd(mask, a), _mm256_andnot_pd(mask, b));
}
inline Lanes Add(Lanes a, Lanes b) { return _mm256_add_pd(a, b); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm256_sub_pd(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm256_mul_pd(a, b); }
inline Lanes Div(Lanes a, Lanes b) { return _mm256_div_pd(a, b); }
inline Lanes And(Lanes a, Lanes b) { return _mm256_and_pd(a, b); }
inline Lanes Or(Lanes a, Lanes b) { return _mm256_or_pd(a, b); }
inline Lanes Xor(Lanes a, Lanes b) { return _mm256_xor_pd(a, b); }
inline Lanes AndNot(Lanes a, Lanes b) { return _mm256_andnot_pd(a, b); }
inline Lanes Max(Lanes a, Lanes b) { return _mm256_max_pd(a, b); }
inline Lanes Greater(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
inline Lanes Less(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
inline Lanes LessEqual(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
inline Lanes Equal(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
inline Lanes NotEqual(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
inline Lanes Ordered(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_ORD_Q); }
inline int Signs(Lanes v) { return _mm256_movemask_pd(v); }

#include "atan2_lanes.inc"

}  // namespace avx
#pragma GCC pop_options

// Whether the processor has AVX: the kernels then run in its lanes.
bool Wide() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

template <bool kGuarded>
void Atan2Loop(const double* y, const double* x, double* out, int n) {
  if (Wide()) {
    avx::Atan2Loop<kGuarded>(y, x, out, n);
  } else {
    sse2::Atan2Loop<kGuarded>(y, x, out, n);
  }
}

}  // namespace

void fspAtan2Batch(const double* y, const double* x, double* out, int n) { Atan2Loop<false>(y, x, out, n); }

void fspAtan2GuardedBatch(const double* y, const double* x, double* out, int n) { Atan2Loop<true>(y, x, out, n); }

void fspSymbolStepComponents(const double* i, const double* q, int start, int first, int count, double* y,
                             double* x) {
  if (Wide()) {
    avx::StepComponents(i, q, start, first, count, y, x);
  } else {
    sse2::StepComponents(i, q, start, first, count, y, x);
  }
}

}  // namespace fsp
