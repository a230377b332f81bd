// A test library: qvfsp's objects with scripted steps in place of the
// hand-over points of the analysis steps (the filter ones are the
// library's), for the tests of the driver's order of steps. Each pass writes
// what the test scripted for it; the other steps record their calls.

#include <cstdint>

#include "demod_handover.h"
#include "demod_state.h"
#include "qvfsp/qvfsp_interface.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

TAVIK_DECLARE_C_EXPORTS(QVFSP_INTERFACE)

namespace {

// What one estimation pass leaves in the state.
struct PassScript {
  double frequencyError = 0.0;  // radians per symbol
  double phaseOffset = 0.0;
  double symbolOffset = 0.0;  // samples, within the first symbol
  int32_t firstSample = 0;
  int32_t lastSample = 0;
  int32_t burstEnd = 0;
};

struct Script {
  double coarse = 0.0;
  PassScript passes[2];
  double symbolAmplitude = 0.0;
  // Calls seen.
  int32_t amplitudeFirst = -1, amplitudeCount = -1;
  int32_t originFirst = -1, originCount = -1;
  int32_t countCalls = 0, fskCalls = 0, askCalls = 0;
  int32_t passCalls = 0;
};
Script script;

}  // namespace

PROBE_EXPORT void probeScriptCoarse(double coarse) { script = Script{}; script.coarse = coarse; }
PROBE_EXPORT void probeScriptPass(int32_t pass, double frequencyError, double phaseOffset, double symbolOffset,
                                  int32_t firstSample, int32_t lastSample, int32_t burstEnd) {
  script.passes[pass] = PassScript{frequencyError, phaseOffset, symbolOffset, firstSample, lastSample, burstEnd};
}
PROBE_EXPORT void probeScriptAmplitude(double amplitude) { script.symbolAmplitude = amplitude; }
// The calls seen: amplitude first and count, origin first and count, symbol
// counts, FSK and ASK analyses, passes.
PROBE_EXPORT void probeCalls(int32_t* out) {
  const int32_t values[] = {script.amplitudeFirst, script.amplitudeCount, script.originFirst, script.originCount,
                            script.countCalls,     script.fskCalls,       script.askCalls,    script.passCalls};
  for (int32_t k = 0; k < 8; ++k) out[k] = values[k];
}

namespace fsp {

double fspCoarseFrequency(FspDemodState&, const double*, const double*, int32_t) { return script.coarse; }
int32_t fspCountSymbols(FspDemodState& state, int32_t) {
  ++script.countCalls;
  return state.symbolCount;
}
void magnitudePhaseIQ(FspDemodState&, const double*, const double*, int32_t) {}
void polarToIQ(const double*, const double*, double*, double*, int32_t) {}

int32_t fspEstimationPass(FspDemodState& state, int32_t pass, int32_t) {
  ++script.passCalls;
  const PassScript& p = script.passes[pass];
  state.frequencyError = p.frequencyError;
  state.phaseOffset = p.phaseOffset;
  state.symbolOffset = p.symbolOffset;
  state.firstSample = p.firstSample;
  state.lastSample = p.lastSample;
  state.burstEnd = p.burstEnd;
  return 0;
}

void fspMeasureSymbolAmplitude(FspDemodState& state, const double*, const double*, int32_t first, int32_t count) {
  script.amplitudeFirst = first;
  script.amplitudeCount = count;
  state.symbolAmplitude = script.symbolAmplitude;
}
int32_t fspAlignReference(FspDemodState&, double*, double*, double*, double*, int32_t) { return -1; }
double fspReferenceScale(FspDemodState&) { return 1.0; }
void fspEstimateOriginOffset(FspDemodState&, int32_t first, int32_t count) {
  script.originFirst = first;
  script.originCount = count;
}

int32_t fspAnalyzeFsk(FspDemodState&, double*, double*, double*, double*, int32_t) {
  ++script.fskCalls;
  return 0;
}
int32_t fspAnalyzeAsk(FspDemodState& state, double*, double*, int32_t) {
  ++script.askCalls;
  state.symbolAmplitude = script.symbolAmplitude;
  return 0;
}

}  // namespace fsp
