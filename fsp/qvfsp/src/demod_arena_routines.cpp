#include "demod_arena_routines.h"

#include <algorithm>

#include "demod_frame.h"
#include "fsp/iq_routines.h"

namespace fsp {

namespace {

// setUp(scratch, capacity) with a scratch of n doubles from the arena.
template <typename SetUp>
int32_t WithArenaScratch(int32_t n, SetUp setUp) {
  double* scratch = fspArenaAllocDoubles(std::max(n, 1));
  if (scratch == nullptr) return -1;
  const int32_t result = setUp(scratch, std::max(n, 1));
  fspArenaRelease(1);
  return result;
}

}  // namespace

int32_t splineSetupUniformArena(const double* y, int32_t n, double* m) {
  return WithArenaScratch(n, [&](double* scratch, int32_t capacity) {
    return splineSetupUniform(y, n, m, scratch, capacity);
  });
}

int32_t splineSetupUniformArenaPair(const double* y0, const double* y1, int32_t n, double* m0, double* m1) {
  return WithArenaScratch(n, [&](double* scratch, int32_t capacity) {
    return splineSetupUniformPair(y0, y1, n, m0, m1, scratch, capacity);
  });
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
