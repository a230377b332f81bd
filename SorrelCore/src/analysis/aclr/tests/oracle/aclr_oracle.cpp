// C interface of the ACLR window design, band power and grid rounding for
// the NumPy/SciPy reference tests.

#include "../aclr_plan_access.h"

#include <memory>

using namespace Sorrel;

#define ORACLE_EXPORT extern "C" __attribute__((visibility("default")))

// Writes the window's coefficients (at most capacity) and its factor;
// returns the window length.
ORACLE_EXPORT int sorrel_aclr_gen_window(float samplingInterval, float rbw, float* factor, double* coefficients,
                                         int capacity) {
  ACLRBaseProbe probe;
  float rbwOut = 0;
  std::unique_ptr<Window> window(probe.GenWindow(rbwOut, *factor, samplingInterval, rbw));
  VecReal32 w;
  window->GetCoefficients(w);
  for (int i = 0; i < w.GetSize() && i < capacity; ++i) coefficients[i] = w[i];
  return window->GetSize();
}

// iq holds n (re, im) pairs; binPower receives m values.
ORACLE_EXPORT double sorrel_aclr_band_power(const double* iq, int n, float samplingRate, float bandwidth, int m,
                                            double firstFrequency, double step, float impedance, double* binPower) {
  VecCplx32 block(n);
  for (int i = 0; i < n; ++i) block[i] = {static_cast<float>(iq[2 * i]), static_cast<float>(iq[2 * i + 1])};
  ChirpZ czt(n, samplingRate, m, firstFrequency, step, false);
  ACLRBaseProbe probe;
  VecReal32 bins;
  const float power = probe.ComputeBandLimitedPower(bins, block, samplingRate, bandwidth, impedance, &czt);
  for (int i = 0; i < bins.GetSize(); ++i) binPower[i] = bins[i];
  return power;
}

ORACLE_EXPORT int sorrel_aclr_round(float value, const double* grid, int n, const char* mode) {
  VecReal64 g(n);
  for (int i = 0; i < n; ++i) g[i] = grid[i];
  return ACLRPlanAccess::Round(value, g, mode);
}
