// What the engine does where its FSK, ASK, MSK and offset-QPSK stages are
// not built yet: the state stays as it is, and the offset-QPSK analyzer
// reports a failure. Engines that provide the stages override these.

#include "GPDemodEngine.h"

namespace Sorrel {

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
