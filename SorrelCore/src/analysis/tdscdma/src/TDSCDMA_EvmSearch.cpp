// Grid searches that refine the phase and the frequency of a timeslot to
// the smallest error vector magnitude against its reference: a coarse pass,
// then a fine pass around the best coarse candidate.

#include "sorrel/TDSCDMA_Analysis.h"

#include <cmath>
#include <numbers>

namespace Sorrel {

namespace {

constexpr int kPhaseSearch = 1;
constexpr int kFreqSearch = 2;
constexpr float kChipRate = 1280000.0f;
constexpr float kNoCandidate = 1000000.0f;

const char* SearchName(int type) {
  switch (type) {
    case kPhaseSearch: return "TDS_EVM_Opt_Phase";
    case kFreqSearch: return "TDS_EVM_Opt_Freq";
    default: return "TDS_EVM_Opt_Unknown";
  }
}

}  // namespace

void TDSCDMA_Analysis::SetSearchGrid(int type, int pilotSteps, float pilotStep, int steps, float step) {
  const bool pilot = user.phaseReference == TDS_REF_DWPTS;
  loopControl.type = type;
  loopControl.passes = 2;
  loopControl.steps = pilot ? pilotSteps : steps;
  loopControl.step = pilot ? pilotStep : step;
}

tdsErr TDSCDMA_Analysis::OptimizeEVMPhase(float& evm, float& best, VecCplx32& bestSig, VecCplx32& bestErr,
                                          const VecCplx32& meas, const VecCplx32& ref) {
  constexpr double kDegree = std::numbers::pi / 180;
  SetSearchGrid(kPhaseSearch, 21, static_cast<float>(2 * kDegree), 11, static_cast<float>(kDegree));
  return OptimizeEVMLoops(evm, best, bestSig, bestErr, meas, ref);
}

tdsErr TDSCDMA_Analysis::OptimizeEVMFreq(float& evm, float& best, VecCplx32& bestSig, VecCplx32& bestErr,
                                         const VecCplx32& meas, const VecCplx32& ref) {
  SetSearchGrid(kFreqSearch, 25, 16.0f, 21, 12.0f);
  return OptimizeEVMLoops(evm, best, bestSig, bestErr, meas, ref);
}

tdsErr TDSCDMA_Analysis::OptimizeEVMLoops(float& evm, float& best, VecCplx32& bestSig, VecCplx32& bestErr,
                                          const VecCplx32& meas, const VecCplx32& ref) {
  evm = kNoCandidate;
  best = kNoCandidate;
  const int n = loopControl.steps, half = n / 2;
  float step = loopControl.step;
  float x = -half * step;
  const float lower = -half * step, upper = half * step;
  VecCplx32 s, d;
  for (int pass = 0; pass < loopControl.passes; ++pass) {
    for (int k = 0; k < n; ++k, x += step) {
      s = meas;
      float phase;
      if (loopControl.type == kPhaseSearch) {
        phase = x;
      } else if (loopControl.type == kFreqSearch) {
        ShiftFreqComplex(s, x, kChipRate, 0.0f);
        phase = static_cast<float>(-std::numbers::pi * x / 1440.0);
      } else {
        return TDS_ERR_UNSUPPORTED_OPTIMIZATION_TYPE;
      }
      ShiftPhaseComplex(s, phase);
      float e = 0.0f;
      EVM(e, d, s, ref);
      if (e < evm) {
        evm = e;
        best = x;
        bestSig = s;
        bestErr = d;
      }
    }
    if (pass == 0 && traceDebug) {
      if (best == lower) Trace("Lower limit of %1.4f, %s optimization", best, SearchName(loopControl.type));
      if (best == upper) Trace("Upper limit of %1.4f, %s optimization", best, SearchName(loopControl.type));
    }
    if (n > 1) step = step / (n - 1);
    x = best - half * step;
  }
  return TDS_OK;
}

}  // namespace Sorrel
