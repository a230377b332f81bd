// Symbol amplitude and origin offset, the PSK and QAM decisions and the
// reference they make.

#include <algorithm>
#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"
#include "fsp/symbol_decisions.h"

namespace Sorrel {

// Hands symbol amplitude, origin offset and decisions to the fsp routines, fed with the levels per
// axis or the state count of the modulation row. EstimateAmplitude leaves its result in
// state.amplitude, which DecidePsk and DecideQam read, so that field has to be set before a
// decision. RmsAmplitude also serves the symbol fit.
double GPDemodEngine::RmsAmplitude(const double* i, const double* q, int n) {
  return fsp::fspRmsAmplitude(i, q, n);
}

double GPDemodEngine::QamPeakAmplitude(const DemodState& state, const double* i, const double* q, int n) {
  return fsp::fspQamOuterAmplitude(i, q, n, state.modulation->levelsPerAxis);
}

// QAM takes the outer amplitude and the rest take the RMS, so the flags must still be the same
// when the decision reads the value.
void GPDemodEngine::EstimateAmplitude(DemodState& state, const double* i, const double* q, int n) {
  state.amplitude = (state.flags & MOD_QAM) != 0 ? QamPeakAmplitude(state, i, q, n) : RmsAmplitude(i, q, n);
}

double GPDemodEngine::QamOriginOffset(const double* v, int n, int levels, double spacing) {
  return fsp::fspQamOriginOffset(v, n, levels, spacing);
}

double GPDemodEngine::PskOriginOffset(const double* x, const double* y, int n, int sectors) {
  return fsp::fspPskOriginOffset(x, y, n, sectors);
}

// With neither flag set, originI and originQ keep what they held.
void GPDemodEngine::EstimateOriginOffset(DemodState& state, const double* i, const double* q, int n) {
  const ModulationTableRow& row = *state.modulation;
  if ((state.flags & MOD_QAM) != 0) {
    fsp::fspQamOriginOffsets(i, q, n, row.levelsPerAxis, &state.originI, &state.originQ);
  } else if ((state.flags & MOD_PSK) != 0) {
    fsp::fspPskOriginOffsets(i, q, n, row.states, &state.originI, &state.originQ);
  }
}

// DecideAndReference passes the same arrays as input and output, so the decision has to work in
// place.
void GPDemodEngine::DecidePsk(const DemodState& state, const double* i, const double* q,
                              double* outI, double* outQ, int n) {
  fsp::fspDecidePsk(i, q, n, state.modulation->states, false, state.amplitude, outI, outQ);
}

void GPDemodEngine::DecideQam(const DemodState& state, const double* i, const double* q,
                              double* outI, double* outQ, int n) {
  fsp::fspDecideQam(i, q, n, state.modulation->levelsPerAxis, state.amplitude, outI, outQ);
}

}  // namespace Sorrel
