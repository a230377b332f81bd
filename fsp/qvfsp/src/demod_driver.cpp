#include "demod_driver.h"

#include <cmath>
#include <cstring>

#include "demod_frame.h"
#include "demod_handover.h"
#include "conditioning/filter_layer.h"
#include "conditioning/conditioning.h"
#include "fsp/iq_routines.h"

namespace fsp {

int32_t fspBlockFilter(double* i, double* q, int32_t mode, int32_t phases, int32_t n, double* outI, double* outQ) {
  if (fspMeasurementFilterCore(i, q, mode, phases, n, outI, outQ) == 0) return 0;
  // The loop stops for an interruption too (the library's block check).
  fspCheckInterrupt();
  return -1;
}

void fspDerotateBy(const FspDemodState& state, double* i, double* q, int32_t n, double f) {
  derotateIQ(i, q, 0.0, f / state.samplesPerSymbol, n, i, q);
}

int32_t fspRunDriver(FspDemodState& state, double* i, double* q, double* referenceI, double* referenceQ, int32_t n) {
  const FspModulationEntry* row = state.modulation;
  if (row == nullptr) {
    fspLogError("Parameter setting error.");
    return -1;
  }
  if (row->classFlags == 0 && row->ownAnalysis == nullptr) {
    // "NONE": the record is only corrected.
    return fspBlockFilter(i, q, kFspModeCorrectInPlace, 0, n, nullptr, nullptr);
  }
  if (n > kFspMaxSamples) {
    state.dataLengthStatus = 1;
    fspLogError("Too long input data.");
    return -1;
  }
  state.dataLengthStatus = 0;
  if (!(state.samplingInterval > 0.0) || !(state.symbolPeriod > 0.0)) {
    fspLogError("Parameter setting error.");
    return -1;
  }
  state.samplesPerSymbol = state.symbolPeriod / state.samplingInterval;
  if (state.samplesPerSymbol < 1.0) {
    fspLogError("Too long sampling interval.");
    return -1;
  }
  const double phases = std::trunc(16.0 / state.samplesPerSymbol);
  state.interpolation = phases < 1.0 ? 1 : (phases > 16.0 ? 16 : static_cast<int32_t>(phases));

  state.symbolCount = -1;
  state.burstStart = state.burstEnd = state.firstSample = state.lastSample = 0;
  state.flags = row->classFlags;
  const char* reference = fspReferenceFilterName();
  if (reference != nullptr && std::strcmp(reference, "nyquist") == 0) state.flags |= kFspNyquistReference;

  fspCheckInterrupt();
  if (fspBlockFilter(i, q, kFspModeCorrectInPlace, 0, n, nullptr, nullptr) != 0) return -1;
  fspCheckInterrupt();

  state.measuredSymbolPeriod = state.symbolPeriod;
  state.amplitudeRange = state.symbolAmplitude = state.symbolOffset = 0.0;

  if (row->ownAnalysis != nullptr) {
    // The row's own analysis works on the record without the preset; the
    // result adds the frequency error it stored (none stored: 0).
    const double preset = state.frequencyError;
    if (preset != 0.0) fspDerotateBy(state, i, q, n, preset);
    state.frequencyError = 0.0;
    const int32_t result = row->ownAnalysis(i, q, referenceI, referenceQ, n);
    state.frequencyError += preset;
    return result;
  }

  const double accumulated = state.frequencyError;
  if (accumulated != 0.0) fspDerotateBy(state, i, q, n, accumulated);
  return fspGeneralAnalysis(state, fspDemodWork(), i, q, referenceI, referenceQ, n, accumulated);
}

}  // namespace fsp
