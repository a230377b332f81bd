// The batch atan2 and the step components four values at a time in AVX
// registers (atan2_lanes.h), for processors that have AVX: the same
// operations in each lane as the two lanes of SSE2 take, without fused
// multiply-adds.

#include <immintrin.h>

#include <cmath>

#pragma GCC push_options
#pragma GCC target("avx")

#include "atan2_lanes.h"

namespace fsp::atan2_lanes {
namespace {

struct AvxOps {
  using Lanes = __m256d;
  // The kernel sizes its spill and tail arrays from this, and takes four regular lanes as the mask
  // 15.
  static constexpr int kLanes = 4;
  __attribute__((always_inline)) static Lanes Splat(double v) { return _mm256_set1_pd(v); }
  __attribute__((always_inline)) static Lanes Zero() { return _mm256_setzero_pd(); }
  // Callers' arrays need no 32-byte alignment, and the k - 1 loads could not have it together with
  // those at k.
  __attribute__((always_inline)) static Lanes Load(const double* p) { return _mm256_loadu_pd(p); }
  __attribute__((always_inline)) static void Store(double* p, Lanes v) { _mm256_storeu_pd(p, v); }
  __attribute__((always_inline)) static Lanes Add(Lanes a, Lanes b) { return _mm256_add_pd(a, b); }
  __attribute__((always_inline)) static Lanes Sub(Lanes a, Lanes b) { return _mm256_sub_pd(a, b); }
  __attribute__((always_inline)) static Lanes Mul(Lanes a, Lanes b) { return _mm256_mul_pd(a, b); }
  __attribute__((always_inline)) static Lanes Div(Lanes a, Lanes b) { return _mm256_div_pd(a, b); }
  // With a NaN operand the second one is returned, so the maximum alone cannot reveal NaN; the
  // kernel tests Ordered as well.
  __attribute__((always_inline)) static Lanes Max(Lanes a, Lanes b) { return _mm256_max_pd(a, b); }
  __attribute__((always_inline)) static Lanes And(Lanes a, Lanes b) { return _mm256_and_pd(a, b); }
  __attribute__((always_inline)) static Lanes AndNot(Lanes a, Lanes b) { return _mm256_andnot_pd(a, b); }
  __attribute__((always_inline)) static Lanes Or(Lanes a, Lanes b) { return _mm256_or_pd(a, b); }
  __attribute__((always_inline)) static Lanes Xor(Lanes a, Lanes b) { return _mm256_xor_pd(a, b); }
  // The predicates of SSE2's cmpgt/cmplt/cmple/cmpeq/cmpord (ordered) and
  // cmpneq (unordered: true for NaN).
  __attribute__((always_inline)) static Lanes Gt(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
  __attribute__((always_inline)) static Lanes Lt(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
  __attribute__((always_inline)) static Lanes Le(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
  __attribute__((always_inline)) static Lanes Eq(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  __attribute__((always_inline)) static Lanes Ne(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
  __attribute__((always_inline)) static Lanes Ordered(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_ORD_Q); }
  __attribute__((always_inline)) static int Mask(Lanes v) { return _mm256_movemask_pd(v); }
};

}  // namespace

// For n = 10 two full groups run, then the last two values go through a third group padded with
// (1, 1), so out is not written past n.
void Atan2LoopAvx(const double* y, const double* x, double* out, int n) {
  Kernel<AvxOps>::Loop<false>(y, x, out, n);
}

// The axis rules apply after the std::atan2 fallback and override it: a NaN y with x = 0 ends as
// -pi/2, because y > 0 is false.
void Atan2GuardedLoopAvx(const double* y, const double* x, double* out, int n) {
  Kernel<AvxOps>::Loop<true>(y, x, out, n);
}

// Slots from the second on read the symbol before them, so i and q must be valid at first - 1 when
// first > start.
void StepComponentsAvx(const double* i, const double* q, int start, int first, int count, double* y, double* x) {
  Kernel<AvxOps>::StepComponents(i, q, start, first, count, y, x);
}

}  // namespace fsp::atan2_lanes

#pragma GCC pop_options
