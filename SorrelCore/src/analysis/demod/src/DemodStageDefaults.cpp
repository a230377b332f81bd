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

// Leaves the carrier as removed from the working signal: no residual
// frequency or phase.
int GPDemodEngine::MskReference(DemodState& state, double*, double*) {
  state.frequency = state.phase = 0.0;
  return state.symbolCount;
}

void GPDemodEngine::AnalyzeFsk(DemodState&, double*, double*, int) {}

void GPDemodEngine::AnalyzeAsk(DemodState&, double*, double*, int) {}

int GPDemodEngine::AnalyzeOqpsk(double*, double*, double*, double*, int) { return -1; }

}  // namespace Sorrel
