// Phase unwrapping, phase slope and channel-power sum.

#include "conditioning/carrier_steps.h"

#include <cmath>

namespace fsp {

namespace {

// The part of bin k inside +-f, sampled at ten points k - 0.5 .. k + 0.4.
double EdgeWeight(double k, double f) {
  int inside = 0;
  for (int j = 0; j < 10; ++j) inside += std::fabs(k - 0.5 + 0.1 * j) <= f ? 1 : 0;
  return 0.1 * inside;
}

}  // namespace

void fspUnwrapPhase(double* phi, int32_t n) {
  double offset = 0.0;
  double previous = n > 0 ? phi[0] : 0.0;
  for (int32_t k = 1; k < n; ++k) {
    const double raw = phi[k];
    const double d = raw - previous;
    if (d > M_PI) {
      offset -= 2 * M_PI;
    } else if (d < -M_PI) {
      offset += 2 * M_PI;
    }
    phi[k] = raw + offset;
    previous = raw;
  }
}

double fspPhaseSlope(const double* phase, int32_t n) {
  if (n < 2) return std::nan("");
  double sumPhase = 0.0, sumKPhase = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    sumPhase += phase[k];
    sumKPhase += double(k) * phase[k];
  }
  const double N = n;
  const double sumK = N * (N - 1) / 2, sumK2 = N * (N - 1) * (2 * N - 1) / 6;
  return (N * sumKPhase - sumK * sumPhase) / (N * sumK2 - sumK * sumK);
}

double fspChannelPowerSum(const double* spectrum, int32_t N, double f) {
  if (!(f >= 0) || std::isinf(f)) return -1.0;
  const double lastBin = std::floor(f);  // K - 1
  const int32_t half = N / 2;
  double sum = 0.0;
  for (int32_t k = 0; k <= lastBin && k < half; ++k) {
    const double weight = EdgeWeight(k, f);
    sum += k == 0 ? weight * spectrum[0] : weight * (spectrum[k] + spectrum[N - k]);
  }
  if (lastBin >= half) {
    // Bins from N/2 on count the pair around N/2; all but the last lie wholly
    // inside, so their weights are 1.
    const double weights = (lastBin - half) + EdgeWeight(lastBin, f);
    sum += weights * (spectrum[half] + spectrum[half - 1]);
  }
  return sum;
}

}  // namespace fsp
