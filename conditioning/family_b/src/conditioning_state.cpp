// The framework's state, the two rates and the correction table.

#include "conditioning_state.h"
#include "conditioning/conditioning.h"
#include "conditioning/fft_ipp.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fsp {

namespace {

// Holds the library's single state object and the transform routines that the rest of the
// framework calls through pointers. A measured amplitude and phase response is inverted, brought
// to the time domain, padded to the grid length and transformed back, which gives the correction
// table stored in the state. The setters take no lock, and a refused value leaves the stored one
// as it was.
constinit FspConditioningState state{};
FspTransformInPlace transformInPlace = fspFftIppInPlace;
FspTransformCopy transformCopy = fspFftIpp;
FspTransformOrder transformOrder = nullptr;
FspTransformOrdered transformOrdered = nullptr;

// The table length of a measured response: the number m of points used and
// the step s between them, or false for a length the table cannot take.
bool TableLength(int32_t n, int32_t& used, int32_t& step) {
  if (n < 64) return false;
  if (n < kFspBlockSize) {
    if ((n & (n - 1)) != 0) return false;
    used = n;
    step = 1;
    return true;
  }
  // For n = 3 * kFspBlockSize the step is 3, so every third point of the response is read and the
  // rest are ignored.
  if (n % kFspBlockSize != 0) return false;
  used = kFspBlockSize;
  step = n / kFspBlockSize;
  return true;
}

}  // namespace

FspConditioningState& fspConditioningState() { return state; }

double fspSamplingInterval() { return state.samplingInterval; }

double fspSymbolPeriod() { return state.symbolPeriod; }

int32_t fspCarrierBin() { return state.carrierBin; }

int32_t fspResetConditioning() {
  // An active run reads these tables, so a reset is refused until it ends. The chosen transforms
  // and the block check survive a reset.
  if (state.runActive) return -1;
  state.samplingInterval = 0;
  state.symbolPeriod = 0;
  state.correctionValid = 0;
  std::fill(std::begin(state.correctionRe), std::end(state.correctionRe), 0.0);
  std::fill(std::begin(state.correctionIm), std::end(state.correctionIm), 0.0);
  state.filter.shape = nullptr;
  state.filter.parameter = 0;
  state.filter.samplesPerSymbol = 0;
  state.shiftPhases = 0;
  state.carrierBin = 0;
  return 0;
}

void fspUseTransform(FspTransformInPlace inPlace, FspTransformCopy copy) {
  transformInPlace = inPlace != nullptr ? inPlace : fspFftIppInPlace;
  transformCopy = copy != nullptr ? copy : fspFftIpp;
  // The steps belong to the previous transform, so fspUseTransformSteps has to be called after
  // this function, not before it.
  transformOrder = nullptr;
  transformOrdered = nullptr;
}

void fspUseTransformSteps(FspTransformOrder order, FspTransformOrdered inPlaceOrdered) {
  transformOrder = order;
  transformOrdered = inPlaceOrdered;
}

FspTransformOrder fspTransformOrderStep() { return transformOrder; }
FspTransformOrdered fspTransformOrderedStep() { return transformOrdered; }

int32_t fspTransformInPlace(int32_t n, double* re, double* im) { return transformInPlace(n, re, im); }

int32_t fspTransform(int32_t n, const double* inRe, const double* inIm, double* outRe, double* outIm) {
  return transformCopy(n, inRe, inIm, outRe, outIm);
}

int32_t fspStoreSamplingInterval(double seconds) {
  // Written as a negation so that NaN is refused too.
  if (!(seconds > 0)) return -1;
  state.samplingInterval = seconds;
  return 0;
}

int32_t fspStoreSymbolRate(double rate) {
  if (!(rate > 0)) return -1;
  state.symbolPeriod = 1.0 / rate;
  return 0;
}

int32_t fspBuildCorrectionSpectrum(const double* amplitudeDb, const double* phaseDeg, int32_t n, double* re,
                                   double* im) {
  int32_t used = 0, step = 1;
  if (re == nullptr || im == nullptr || !TableLength(n, used, step)) return -1;

  // The response to make up for, then its impulse response on its own length.
  double responseRe[kFspBlockSize], responseIm[kFspBlockSize];
  // Makes up for the unscaled inverse and the forward 1/N on different lengths. With 64 points on
  // a 2048 grid the scale is 32: a flat response gives 64 * 32 = 2048 at lag 0, and the forward
  // transform divides that back to 1.
  const double scale = double(kFspGridSize) / used;
  for (int32_t i = 0; i < used; ++i) {
    // The reciprocal of the measured amplitude: +20 dB gives a gain of 0.1 before scaling.
    const double gain = amplitudeDb ? scale / std::sqrt(std::pow(10.0, amplitudeDb[i * step] * 0.1)) : scale;
    const double angle = phaseDeg ? phaseDeg[i * step] * 0.017453292519943295 : 0.0;
    responseRe[i] = gain * std::cos(angle);
    responseIm[i] = -gain * std::sin(angle);
  }
  // Any nonzero result counts as failure, so an installed transform must return 0 for the inverse
  // as well.
  if (fspTransformInPlace(-used, responseRe, responseIm) != 0) return -1;

  // Spread over the grid: lags 0 .. m/2-1 at the start, the negative lags at the end.
  double tableRe[kFspGridSize] = {}, tableIm[kFspGridSize] = {};
  // With used = 64, entries 32 to 63 land at the last 32 grid places. The zeros between make the
  // second transform interpolate the response.
  const int32_t half = used / 2;
  for (int32_t i = 0; i < half; ++i) {
    tableRe[i] = responseRe[i];
    tableIm[i] = responseIm[i];
    tableRe[kFspGridSize - half + i] = responseRe[used - half + i];
    tableIm[kFspGridSize - half + i] = responseIm[used - half + i];
  }
  if (fspTransformInPlace(kFspGridSize, tableRe, tableIm) != 0) return -1;
  // Copied only after both transforms succeeded, so a failure leaves the caller's earlier table
  // intact.
  std::copy(std::begin(tableRe), std::end(tableRe), re);
  std::copy(std::begin(tableIm), std::end(tableIm), im);
  return 0;
}

int32_t fspBuildFlatnessTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  int32_t used = 0, step = 1;
  if (!TableLength(n, used, step)) return -1;
  if (amplitudeDb == nullptr && phaseDeg == nullptr) {
    // Only the flag is cleared; the old table values stay but no longer apply.
    state.correctionValid = 0;
    return 0;
  }
  if (fspBuildCorrectionSpectrum(amplitudeDb, phaseDeg, n, state.correctionRe, state.correctionIm) != 0) return -1;
  state.correctionValid = 1;
  return 0;
}

}  // namespace fsp
