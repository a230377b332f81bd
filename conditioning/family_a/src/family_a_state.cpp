// The family-A framework's state, its correction and filter tables and the
// table product on its grid.

#include "family_a_state.h"

#include <cmath>
#include <cstring>

#include "conditioning/spectrum_ops.h"

namespace fsp {

namespace {

// One shared state holds both tables and their grid, so every function here that changes gridSize
// has to keep the filter table in step with it.
FspAState state;

bool IsGridSize(int32_t n) { return n == kFspAGridSmall || n == kFspAGridLarge; }  // of a correction table

// Fills the filter table on the current grid from the stored settings.
void FillFilterTable(FspAState& st) {
  // Needs a grid and a non-null filterShape. The step is the bin spacing in units of the symbol
  // rate: 4 samples per symbol on 1024 points give 4/1024, so bin 256 is read at 1.0.
  const int32_t n = st.gridSize;
  const FspFilterShapeEntry& row = *st.filterShape;
  const double step = st.filterSymbolPeriod / st.filterSamplingInterval / n;
  const double parameter = st.filterParameter;
  row.shape(0.0, parameter, &st.filterRe[0], &st.filterIm[0]);
  for (int32_t k = 1; k < n / 2; ++k) {
    row.shape(k * step, parameter, &st.filterRe[k], &st.filterIm[k]);
    row.shape(-k * step, parameter, &st.filterRe[n - k], &st.filterIm[n - k]);
  }
  // The middle bin stands for both band edges and is read once, at the negative one.
  row.shape(-(n / 2) * step, parameter, &st.filterRe[n / 2], &st.filterIm[n / 2]);
  st.filterValid = 1;
}

}  // namespace

FspAState& fspAState() { return state; }

int32_t fspBuildCorrectionTable(const double* gainDb, const double* phaseDeg, int32_t n) {
  if (!IsGridSize(n)) return -1;
  // Both tables share the grid, so a new size makes the filter response stale; it is refilled from
  // its stored settings.
  if (n != state.gridSize) {
    state.gridSize = n;
    // A table installed from outside holds no settings to rebuild from.
    if (state.filterValid && state.filterShape == nullptr) state.filterValid = 0;
    if (state.filterValid) FillFilterTable(state);
  }
  for (int32_t k = 0; k < n; ++k) {
    // The measured response is divided out: a gain of 20 dB becomes a factor of 0.1, a phase of 90
    // degrees a turn by -90. A null array counts as 0 dB or 0 degrees, and the table still becomes
    // valid.
    const double amplitude = gainDb ? std::pow(10.0, -gainDb[k] / 20.0) : 1.0;
    const double angle = phaseDeg ? -phaseDeg[k] * 0.017453292519943295 : 0.0;
    state.correctionRe[k] = amplitude * std::cos(angle);
    state.correctionIm[k] = amplitude * std::sin(angle);
  }
  state.correctionValid = 1;
  return 0;
}

int32_t fspBuildFilterTable(const FspFilterShapeEntry* shape, double parameter, double samplingInterval,
                            double symbolPeriod) {
  // The negated comparisons refuse NaN as well as zero and negative values.
  if (shape == nullptr || shape->shape == nullptr || !(samplingInterval > 0) || !(symbolPeriod > 0)) return -1;
  if (shape->acceptsParameter != nullptr && !shape->acceptsParameter(parameter)) return -1;
  // Shapes compare by row address. The grid need not be compared, because a grid change refills or
  // drops the table. 0 means nothing to do, 1 rebuilt.
  if (state.filterValid && shape == state.filterShape && parameter == state.filterParameter &&
      samplingInterval == state.filterSamplingInterval && symbolPeriod == state.filterSymbolPeriod) {
    return 0;
  }
  if (state.gridSize <= 0) state.gridSize = kFspAGridMax;
  state.filterShape = shape;
  state.filterParameter = parameter;
  state.filterSamplingInterval = samplingInterval;
  state.filterSymbolPeriod = symbolPeriod;
  FillFilterTable(state);
  return 1;
}

void fspDisableFilter() {
  state.filterValid = 0;
  state.filterShape = nullptr;
  state.filterParameter = 0.0;
  state.filterSamplingInterval = 0.0;
  state.filterSymbolPeriod = 0.0;
}

int32_t fspInstallFilterTable(const double* re, const double* im, int32_t n) {
  if (!IsGridSize(n) || re == nullptr || im == nullptr) return -1;
  // A grid already set cannot be changed from here, since the correction table may be using it.
  if (state.gridSize > 0 && state.gridSize != n) return -1;
  state.gridSize = n;
  // Has to come before filterValid is set again: a valid table with a null shape is what marks it
  // as installed from outside.
  fspDisableFilter();
  std::memcpy(state.filterRe, re, sizeof(double) * n);
  std::memcpy(state.filterIm, im, sizeof(double) * n);
  state.filterValid = 1;
  return 0;
}

void fspMultiplyTable(const double* re, const double* im, int32_t, double* outRe, double* outIm,
                      const double* tableRe, const double* tableIm) {
  // The count argument is ignored; the arrays must hold gridSize values.
  fspMultiplyBins(state.gridSize, re, im, outRe, outIm, tableRe, tableIm);
}

void fspResetFamilyA() {
  state.gridSize = 0;
  state.correctionValid = 0;
  state.filterShape = nullptr;
  state.filterParameter = 0;
  state.filterSamplingInterval = 0;
  state.filterSymbolPeriod = 0;
  state.filterValid = 0;
  state.rampPhases = 0;
  state.rampGrid = 0;
}

}  // namespace fsp
