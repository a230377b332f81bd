// C interface of the software zero span for the NumPy/SciPy reference tests.

#include "sorrel/RBWFilter.h"
#include "sorrel/SWZeroSpan.h"

using namespace Sorrel;

#define ORACLE_EXPORT extern "C" __attribute__((visibility("default")))

// The 65 coefficients of every decimate-by-2 stage.
ORACLE_EXPORT void sorrel_zero_span_coefficients(double* out) {
  for (int i = 0; i < 65; ++i) out[i] = SWZeroSpan::m_decimationFilterCoef[i];
}

// The 40 RBW taps an object made with (bandwidth, filterRate) designs for
// rbw at the decimated rate.
ORACLE_EXPORT void sorrel_zero_span_rbw_taps(double bandwidth, double filterRate, double decimatedRate, double rbw,
                                             double* out) {
  RBWFilter filter(static_cast<float>(bandwidth), static_cast<float>(filterRate));
  VecReal32 taps;
  filter.Apply(taps, static_cast<float>(decimatedRate), static_cast<float>(rbw), 40);
  for (int i = 0; i < 40; ++i) out[i] = taps[i];
}

// Init, then ApplyRBW of n (re, im) pairs; returns the output length
// (values beyond capacity are not written), or -1 when Init refuses.
ORACLE_EXPORT int sorrel_zero_span_apply(double bandwidth, double filterRate, double rbw, long long inputDecimation,
                                         double fs, const double* iq, int n, int settlingRemoval, int unit,
                                         double* out, int capacity, double* decimatedRate) {
  SWZeroSpan m(bandwidth, filterRate);
  long long required = 0;
  if (m.Init(required, *decimatedRate, rbw, inputDecimation, fs) != SORREL_NO_ERROR) return -1;
  if (!settlingRemoval) m.DisableSettlingRemoval();
  VecCplx32 block(n);
  for (int i = 0; i < n; ++i) block[i] = {static_cast<float>(iq[2 * i]), static_cast<float>(iq[2 * i + 1])};
  VecReal32 trace;
  m.ApplyRBW(trace, block, static_cast<PowerUnit>(unit));
  for (int i = 0; i < trace.GetSize() && i < capacity; ++i) out[i] = trace[i];
  return trace.GetSize();
}
