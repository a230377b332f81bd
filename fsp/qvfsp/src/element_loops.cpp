// The searches' element loops. This file is compiled without
// floating-point trap semantics (no value changes: only the exception
// flags a program might read), which lets the compiler vectorise floor,
// trunc and the selections; where the processor has AVX the loops run two
// or four elements at a time. There is no FMA in either form, so every
// element is rounded exactly as one at a time.

#include "element_loops.h"

namespace fsp {

__attribute__((target_clones("avx", "default"))) void fspReduceEveryPskPhase(const double* __restrict phases,
                                                                             int32_t n, double f, double u,
                                                                             bool rotated, double* __restrict x) {
  if (rotated) {
    for (int32_t k = 0; k < n; ++k) x[k] = fspReducedPskPhase(phases, k, f, u, true);
  } else {
    for (int32_t k = 0; k < n; ++k) x[k] = fspReducedPskPhase(phases, k, f, u, false);
  }
}

__attribute__((target_clones("avx", "default"))) void fspStepResiduals(double* __restrict x, int32_t n,
                                                                       double centre, double U) {
  for (int32_t k = 0; k < n; ++k) x[k] = fspStepResidual(x[k], centre, U);
}

__attribute__((target_clones("avx", "default"))) void fspShiftResiduals(double* __restrict x, int32_t n,
                                                                        double shift, double U) {
  for (int32_t k = 0; k < n; ++k) x[k] = fspShiftedResidual(x[k], shift, U);
}

__attribute__((target_clones("avx", "default"))) void fspPhaseStepCosts(const double* __restrict d, int32_t n,
                                                                        double f, double v, bool rotated,
                                                                        double most, double* __restrict costs) {
  if (rotated) {
    for (int32_t k = 0; k < n; ++k) costs[k] = fspPhaseStepCost(d[k], f, v, true, most);
  } else {
    for (int32_t k = 0; k < n; ++k) costs[k] = fspPhaseStepCost(d[k], f, v, false, most);
  }
}

__attribute__((target_clones("avx", "default"))) void fspSampleSplineAt(const double* __restrict y,
                                                                        const double* __restrict m, double P,
                                                                        double t, double step, int32_t n,
                                                                        bool clampNegative, double* __restrict out) {
  for (int32_t k = 0; k < n; ++k) out[k] = splineEvalUniform(y, m, fspSamplerInstant(P, t, step, k));
  if (clampNegative) {
    for (int32_t k = 0; k < n; ++k) out[k] = out[k] < 0.0 ? 0.0 : out[k];
  }
}

}  // namespace fsp
