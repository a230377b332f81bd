// The pulse module's conditioning settings and the operations that set them.

#include "pulse_settings.h"

#include "conditioning/family_a.h"

using namespace fsp;

namespace pulse_meas {

namespace {

PulseSettings settings;
FspWindowCache windowCache(kPulseWindowLargest);

}  // namespace

// The row of null pointers ends the table, since fspFindShape is given no row count; new shapes go
// above it.
const FspFilterShapeEntry kPulseFilterShapes[] = {
    {"nyquist", fspShapeNyquist, fspParameterIsNumber},
    {"gaussian", fspShapeGaussian, fspParameterIsNumber},
    {nullptr, nullptr, nullptr},
};

PulseSettings& pulseSettings() { return settings; }

void fspShapeGaussian(double x, double b, double* outRe, double* outIm) {
  // The family's Gaussian has this shape with BT = B; B = 0 closes the filter.
  if (b == 0.0) {
    *outRe = 0.0;
    *outIm = 0.0;
    return;
  }
  fspShapeGauss(x, b, outRe, outIm);
}

int32_t fspSetSamplingInterval(double interval) {
  // Only the number is stored. The filter table takes Ts as an argument in
  // fspSetMeasurementFilter, so set the interval and the symbol rate before calling that.
  settings.samplingInterval = interval;
  return 0;
}

int32_t fspSetSymbolRate(double rate) {
  // Written as a negation so that NaN, for which the comparison is false, is refused along with
  // zero and negative rates.
  if (!(rate > 0)) return -1;
  settings.symbolPeriod = 1.0 / rate;
  return 0;
}

int32_t fspSetBins(int32_t bins) {
  // Zero passes here; pulseOccupiedBandwidth checks the working range and marks the edges as not
  // found outside it.
  if (bins < 0) return -1;
  settings.bins = bins;
  return 0;
}

int32_t fspSetCorrectionTable(const double* gainDb, const double* phaseDeg, int32_t n) {
  return fspBuildCorrectionTable(gainDb, phaseDeg, n);
}

int32_t fspSetMeasurementFilter(const char* name, double parameter) {
  const FspFilterShapeEntry* row = fspFindShape(kPulseFilterShapes, name);
  if (row == nullptr) {
    fspDisableFilter();
    return -1;
  }
  // Any non-negative code of the builder counts as success.
  return fspBuildFilterTable(row, parameter, settings.samplingInterval, settings.symbolPeriod) < 0 ? -1 : 0;
}

int32_t fspSetFFTWindow(const char* name, double parameter) {
  const FftWindowEntry* row = fspFindFftWindow(kFftWindowEntries, name);
  if (row == nullptr) return -1;
  // No window is computed here; the next fspWindowBuild hands both values to the cache.
  settings.windowCode = row->code;
  settings.windowParameter = parameter;
  return 0;
}

int32_t fspWindowBuild(double* w, int32_t N, int32_t n, double* mean, double* enbw) {
  return windowCache.Build(settings.windowCode, settings.windowParameter, w, N, n, mean, enbw);
}

}  // namespace pulse_meas
