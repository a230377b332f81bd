// What the engine does where its estimation and decision stages are not
// built yet: no coarse carrier, every timing pass fails, and the remaining
// stages leave the state as it is. Engines that provide the stages override
// these.

#include "GPDemodEngine.h"

namespace Sorrel {

double GPDemodEngine::EstimateCoarseFrequency(DemodState&, const double*, const double*, int) {
  return 0.0;
}

int GPDemodEngine::SearchTimingAndCarrier(DemodState&, int, int) { return -1; }

void GPDemodEngine::EstimateAmplitude(DemodState&, const double*, const double*, int) {}

void GPDemodEngine::EstimateOriginOffset(DemodState&, const double*, const double*, int) {}

// Both leave the carrier as removed from the working signal: no residual
// frequency or phase.
int GPDemodEngine::DecideAndReference(DemodState& state, double*, double*) {
  state.frequency = state.phase = 0.0;
  return state.symbolCount;
}

int GPDemodEngine::MskReference(DemodState& state, double*, double*) {
  state.frequency = state.phase = 0.0;
  return state.symbolCount;
}

double GPDemodEngine::FitSymbols(DemodState&) { return 1.0; }

double GPDemodEngine::FitSymbolsWithTiming(float* timingCorrection, DemodState&, double*, double*,
                                           int, float) {
  *timingCorrection = 0.0f;
  return 1.0;
}

void GPDemodEngine::ScaleReference(DemodState&, double*, double*, double) {}

void GPDemodEngine::AnalyzeFsk(DemodState&, double*, double*, int) {}

void GPDemodEngine::AnalyzeAsk(DemodState&, double*, double*, int) {}

int GPDemodEngine::AnalyzeOqpsk(double*, double*, double*, double*, int) { return -1; }

}  // namespace Sorrel
