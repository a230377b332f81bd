// atan2 on two values at a time in one SSE2 register (the baseline of
// x86-64), or four in an AVX register where the processor has AVX, without
// branches: the arithmetic is atan2_lanes.h, the same in either width.

#include "fsp/atan2_batch.h"

#include <emmintrin.h>

#include <cmath>

#include "atan2_lanes.h"
#include "cpu/features.h"

namespace fsp {
namespace {

// Supplies the kernel's operations for two doubles per register. The type is local to this file,
// so its kernel instance stays apart from the AVX one.
struct Sse2Ops {
  using Lanes = __m128d;
  static constexpr int kLanes = 2;
  static Lanes Splat(double v) { return _mm_set1_pd(v); }
  static Lanes Zero() { return _mm_setzero_pd(); }
  // Unaligned access is required: the step components load from both k and k - 1, which cannot
  // both lie on a 16-byte boundary.
  static Lanes Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, Lanes v) { _mm_storeu_pd(p, v); }
  static Lanes Add(Lanes a, Lanes b) { return _mm_add_pd(a, b); }
  static Lanes Sub(Lanes a, Lanes b) { return _mm_sub_pd(a, b); }
  static Lanes Mul(Lanes a, Lanes b) { return _mm_mul_pd(a, b); }
  static Lanes Div(Lanes a, Lanes b) { return _mm_div_pd(a, b); }
  static Lanes Max(Lanes a, Lanes b) { return _mm_max_pd(a, b); }
  static Lanes And(Lanes a, Lanes b) { return _mm_and_pd(a, b); }
  // The first operand is the one inverted, so AndNot(signBit, y) gives |y|.
  static Lanes AndNot(Lanes a, Lanes b) { return _mm_andnot_pd(a, b); }
  static Lanes Or(Lanes a, Lanes b) { return _mm_or_pd(a, b); }
  static Lanes Xor(Lanes a, Lanes b) { return _mm_xor_pd(a, b); }
  static Lanes Gt(Lanes a, Lanes b) { return _mm_cmpgt_pd(a, b); }
  static Lanes Lt(Lanes a, Lanes b) { return _mm_cmplt_pd(a, b); }
  static Lanes Le(Lanes a, Lanes b) { return _mm_cmple_pd(a, b); }
  static Lanes Eq(Lanes a, Lanes b) { return _mm_cmpeq_pd(a, b); }
  // True for NaN, so the guarded kernel does not treat a NaN y as zero.
  static Lanes Ne(Lanes a, Lanes b) { return _mm_cmpneq_pd(a, b); }
  static Lanes Ordered(Lanes a, Lanes b) { return _mm_cmpord_pd(a, b); }
  // Two regular lanes give 3, the value that lets a group skip std::atan2.
  static int Mask(Lanes v) { return _mm_movemask_pd(v); }
};

}  // namespace

namespace atan2_lanes {

void Atan2LoopSse2(const double* y, const double* x, double* out, int n) {
  Kernel<Sse2Ops>::Loop<false>(y, x, out, n);
}

void Atan2GuardedLoopSse2(const double* y, const double* x, double* out, int n) {
  Kernel<Sse2Ops>::Loop<true>(y, x, out, n);
}

// With first == start and count = 4, slot 0 takes the symbol itself, one register fills slots 1
// and 2, and the scalar tail fills slot 3.
void StepComponentsSse2(const double* i, const double* q, int start, int first, int count, double* y, double* x) {
  Kernel<Sse2Ops>::StepComponents(i, q, start, first, count, y, x);
}

}  // namespace atan2_lanes

// The processor must be asked first, since AVX instructions fault where they are not supported.
// Either choice gives the same angles.
void fspAtan2Batch(const double* y, const double* x, double* out, int n) {
  (cpu::HasAvx() ? atan2_lanes::Atan2LoopAvx : atan2_lanes::Atan2LoopSse2)(y, x, out, n);
}

// Differs from the plain form at y = 0, x = -0, for example: 0 here, pi there.
void fspAtan2GuardedBatch(const double* y, const double* x, double* out, int n) {
  (cpu::HasAvx() ? atan2_lanes::Atan2GuardedLoopAvx : atan2_lanes::Atan2GuardedLoopSse2)(y, x, out, n);
}

void fspSymbolStepComponents(const double* i, const double* q, int start, int first, int count, double* y,
                             double* x) {
  (cpu::HasAvx() ? atan2_lanes::StepComponentsAvx : atan2_lanes::StepComponentsSse2)(i, q, start, first, count, y, x);
}

}  // namespace fsp
