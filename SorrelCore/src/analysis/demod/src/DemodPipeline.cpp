#include <algorithm>

#include "GPDemodEngine.h"
#include "sorrel/VecCplx32.h"

namespace Sorrel {

namespace {

// Filters the block i/q in place, the filter's delay compensated.
void FilterInPlace(FIRBaseFilter& filter, double* i, double* q, int n) {
  VecCplx32 block(n);
  for (int k = 0; k < n; ++k) block[k] = Cplx32{static_cast<float>(i[k]), static_cast<float>(q[k])};
  filter.Apply(block, block, true);
  for (int k = 0; k < n; ++k) {
    i[k] = block[k].re;
    q[k] = block[k].im;
  }
}

}  // namespace

int GPDemodEngine::Demodulate(DemodState& state, double* i, double* q, double* refI,
                              double* refQ, int n) {
  burstDetectionResult = 0;
  if (!(state.samplingInterval > 0.0) || !(state.symbolPeriod > 0.0) ||
      state.modulation == nullptr || n > kDemodInputLimit) {
    WriteError("Parameter setting error.");
    return -2;
  }
  state.samplesPerSymbol = state.symbolPeriod / state.samplingInterval;
  if (state.samplesPerSymbol < 1.0) {
    WriteError("Too long sampling interval.");
    return -3;
  }
  state.upsampleFactor = std::clamp(static_cast<int>(16.0 / state.samplesPerSymbol), 1, 16);
  state.symbolCount = -1;
  state.burstStart = state.burstEnd = state.rangeStart = state.rangeEnd = 0;
  state.flags = state.modulation->flags;

  CheckAbort();
  if (m_correctionActive && n > 0)
    m_correction.CorrectAndResample(i, q, CorrectionStage::kApplyCorrection | CorrectionStage::kInPlace,
                                    0, n, nullptr, nullptr);
  CheckAbort();

  if (m_channelFilter && n > 0) {
    m_channelFilter->SetParameters(static_cast<float>(1.0 / state.samplingInterval),
                                   m_channelParameter1, m_channelParameter2, 201);
    FilterInPlace(*m_channelFilter, i, q, n);
  }

  // The a-priori offset of SetFrequencyError stays in state.frequency as the
  // running total of removed carrier frequency.
  state.timing = 0.0;
  state.amplitude = 0.0;
  state.levelSpan = 0.0;
  return DemodulatePrepared(state, i, q, refI, refQ, n);
}

int GPDemodEngine::DemodulatePrepared(DemodState&, double*, double*, double*, double*, int) {
  // The timing and carrier estimation is not part of this engine yet: its
  // first pass cannot succeed.
  return -5;
}

}  // namespace Sorrel
