#include "demod_arena_routines.h"

#include <algorithm>

#include "demod_frame.h"
#include "fsp/iq_routines.h"

namespace fsp {

int32_t splineSetupUniformArena(const double* y, int32_t n, double* m) {
  double* scratch = fspArenaAllocDoubles(std::max(n, 1));
  if (scratch == nullptr) return -1;
  const int32_t result = splineSetupUniform(y, n, m, scratch, std::max(n, 1));
  fspArenaRelease(1);
  return result;
}

int32_t splineSetupUniformPairArena(const double* y0, const double* y1, int32_t n, double* m0, double* m1) {
  double* scratch = fspArenaAllocDoubles(std::max(n, 1));
  if (scratch == nullptr) return -1;
  const int32_t result = splineSetupUniformPair(y0, y1, n, m0, m1, scratch, std::max(n, 1));
  fspArenaRelease(1);
  return result;
}

void scaleWindowIQ(const FspDemodState& state, double* i, double* q, double factor, int32_t n) {
  const int32_t first = std::max(state.firstSample, 0);
  const int32_t end = std::min(state.lastSample, n);
  for (int32_t k = first; k < end; ++k) {
    i[k] *= factor;
    q[k] *= factor;
  }
}

}  // namespace fsp
