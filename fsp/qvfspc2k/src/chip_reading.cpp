// Reading chips out of the interpolated record.

#include "chip_reading.h"

#include <algorithm>
#include <cmath>

#include "fsp/shared/cdma/conditioning.h"

namespace qvfspc2k {

void ReadChips(const Context& ctx, double x, int32_t count, double* i, double* q) {
  const InterpolatedRecord& b = ctx.buffer;
  int32_t valid = 0;
  if (x >= 0 && count > 0) {
    const double last = ((b.samples - 2.0) / b.phases - x) / ctx.d;
    if (last >= 0) valid = int32_t(std::min<double>(count, std::floor(last) + 1));
  }
  if (valid > 0) fsp::cdma::interpolateIQ(b.i, b.q, x, b.phases, ctx.d, valid, i, q);
  std::fill(i + valid, i + count, 0.0);
  std::fill(q + valid, q + count, 0.0);
}

double BestOfRun(const std::vector<double>& metrics) {
  int32_t start = 0, run = 1;
  for (int32_t m = 1; m < int32_t(metrics.size()); ++m) {
    if (metrics[m] < metrics[start]) {
      start = m;
      run = 1;
    } else if (metrics[m] == metrics[start] && m == start + run) {
      ++run;
    }
  }
  return start + (run - 1) / 2.0;
}

}  // namespace qvfspc2k
