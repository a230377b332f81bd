// The carrier searches' element loops. This file is compiled without
// floating-point trap semantics (no value changes: only the exception
// flags a program might read), which lets the compiler vectorise floor and
// trunc; where the processor has AVX the loops run four elements at a time
// with its rounding instruction. There is no FMA in either form, so every
// element is rounded exactly as one at a time.

#include "carrier_element_loops.h"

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

__attribute__((target_clones("avx", "default"))) void fspPhaseStepCosts(const double* __restrict d, int32_t n,
                                                                        double f, double v, bool rotated,
                                                                        double most, double* __restrict costs) {
  if (rotated) {
    for (int32_t k = 0; k < n; ++k) costs[k] = fspPhaseStepCost(d[k], f, v, true, most);
  } else {
    for (int32_t k = 0; k < n; ++k) costs[k] = fspPhaseStepCost(d[k], f, v, false, most);
  }
}

}  // namespace fsp
