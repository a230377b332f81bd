// C interface of the TD-SCDMA resampling and receive-filter taps for the
// SciPy and liquid-dsp reference tests.

#include "../tdscdma_probe.h"

using namespace Sorrel;

#define ORACLE_EXPORT extern "C" __attribute__((visibility("default")))

// iq holds n (re, im) pairs; out receives at most capacity pairs. Returns
// the resampled length, or minus the status when the rate is refused.
ORACLE_EXPORT int sorrel_tdscdma_resample(float rate, const double* iq, int n, double* out, int capacity) {
  TDSCDMA_Analysis analysis;
  analysis.SetSamplingRate(rate);
  TDSCDMA_AnalysisProbe probe(analysis);
  VecCplx32 in(n), resampled;
  for (int k = 0; k < n; ++k) in[k] = {static_cast<float>(iq[2 * k]), static_cast<float>(iq[2 * k + 1])};
  const tdsErr status = probe.Resample(in, resampled);
  if (status != TDS_OK) return -static_cast<int>(status);
  for (int k = 0; k < resampled.GetSize() && k < capacity; ++k) {
    out[2 * k] = resampled[k].re;
    out[2 * k + 1] = resampled[k].im;
  }
  return resampled.GetSize();
}

// The receive-filter taps of the given type (1 raised cosine, 2 root raised
// cosine) at three samples a chip; returns their number.
ORACLE_EXPORT int sorrel_tdscdma_raise_cosine(int type, int count, double* taps) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  VecReal32 v;
  probe.RaiseCosine(type, count, v);
  for (int k = 0; k < v.GetSize(); ++k) taps[k] = v[k];
  return v.GetSize();
}
