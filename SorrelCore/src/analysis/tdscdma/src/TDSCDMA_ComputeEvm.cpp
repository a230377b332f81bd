// The modulation quality of one timeslot: its ideal reference, the phase,
// frequency, timing and code-gain refinements to the smallest error vector
// magnitude, and the error measures derived from the refined signal.

#include "sorrel/IQErrorEstimator.h"
#include "sorrel/MGraph.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"

#include <cmath>
#include <numbers>

namespace Sorrel {

namespace {

using tds::kCodes;
using tds::kDataChips;
using tds::kMidambleChips;
constexpr int kSlotChips = tds::kBurstChips;
constexpr int kMidambleFirst = tds::kMidambleFirstChip;
// The window passed to ComputeEVM holds three samples a chip, while the slot and the reference
// hold one, so frequency shifts of the window need this rate.
constexpr float kWindowRate = 3 * tds::kChipRate;

Cplx32 Mean(const VecCplx32& v) {
  double re = 0, im = 0;
  for (int k = 0; k < v.GetSize(); ++k) {
    re += v[k].re;
    im += v[k].im;
  }
  // Divides by the size, so v must not be empty.
  return {static_cast<float>(re / v.GetSize()), static_cast<float>(im / v.GetSize())};
}

void Subtract(VecCplx32& v, Cplx32 m) {
  for (int k = 0; k < v.GetSize(); ++k) v[k] = {v[k].re - m.re, v[k].im - m.im};
}

// Index of the largest |v[i]|^2 (first on ties) and that value.
int PeakPower(const VecCplx32& v, float& peak) {
  int index = 0;
  // Starting below zero lets an all-zero vector still yield index 0 with peak 0.
  peak = -1.0f;
  for (int i = 0; i < v.GetSize(); ++i) {
    const float p = v[i].re * v[i].re + v[i].im * v[i].im;
    if (p > peak) {
      peak = p;
      index = i;
    }
  }
  return index;
}

}  // namespace

void TDSCDMA_Analysis::PlotChips(const VecCplx32& v, int figure, const char* title, const char* style) {
  if (MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr)
    graph->Plot(v, figure, title, "I Channel", "Q Channel", style);
}

// Refines slot and window against a reference built from slot itself: phase, frequency, timing,
// then code gain. Each search hands its best signal E and error D to the next step. Both arguments
// are working copies for the caller: window is rotated in place, and the two-pass case also
// changes slot.
void TDSCDMA_Analysis::ComputeEVM(VecCplx32& slot, VecCplx32& window) {
  const int s = user.timeslot;
  // With the IQ offset counted in the EVM one pass is enough. Otherwise the first pass measures
  // the offset and the second repeats the whole refinement with it subtracted.
  const int passes = user.flagIncludeIQOffsetInEVM ? 1 : 2;
  const VecCplx32 savedWindow = window;
  SymbolQualityRecord& q = codeDomain().quality;
  VecCplx32 S, R(kSlotChips), E, D, C, copy;
  MatReal32 iRef(kCodes, kDataChips), qRef(kCodes, kDataChips);
  float evm = 0.0f;

  for (int pass = 0; pass < passes; ++pass) {
    extract(slot, 0, kSlotChips, 1, S);
    ConstructReference(R, iRef, qRef, S);
    SendDebug("ss", S);
    PlotChips(S, 100, "Signal Under Test Before Phase Optimization", "r.");

    float phase = 0.0f;
    OptimizeEVMPhase(evm, phase, E, D, S, R);
    // The timing search reads window and not E, so each correction found on the slot must be
    // applied to window as well.
    ShiftPhaseComplex(window, phase);
    q.phaseCorrection = phase;
    autoP.estPhase += phase;
    PlotChips(E, 101, "Signal Under Test After Phase Optimization", "g.");

    float f = 0.0f;
    // The search overwrites its best-signal output while it still reads its input, so E cannot
    // serve as both; the input is a copy.
    copy = E;
    OptimizeEVMFreq(evm, f, E, D, copy, R);
    PlotChips(window, 102, "Signal Under Test Before Freq/Phase Opt", "g.");
    // The phase term must equal the one OptimizeEVMLoops pairs with a frequency trial, or window
    // would not match the winning candidate. For f = 12 Hz it is -pi * 12 / 1440 = -0.0262 rad, or
    // -1.5 degrees.
    ShiftFreqComplex(window, f, kWindowRate, static_cast<float>(-std::numbers::pi * f / 1440.0));
    PlotChips(window, 103, "Signal Under Test Before Freq/Phase Opt", "r.");
    q.frequencyCorrection = f;
    m_results.freqErrorHz[s] = autoP.estFreqOffset - f;
    PlotChips(E, 104, "Signal Under Test After Frequency Opt", "b.");

    OptimizeEVMTiming(evm, E, D, window, R);
    // C is the reference with adjusted code gains. The measures below compare E with C, not with
    // R.
    OptimizeEVMCodeGain(evm, C, D, E, R);

    q.evmRms = 100.0f * evm;
    // An EVM of 0.1 (10 %) gives rho = 1 / 1.01 = 0.990.
    q.rho = 1.0f / (evm * evm + 1.0f);
    for (int k = 0; k < kSlotChips; ++k) {
      m_results.chipI[s][k] = E[k].re;
      m_results.chipQ[s][k] = E[k].im;
    }
    float peak = 0.0f;
    q.evmPeakIndex = PeakPower(D, peak);
    q.evmPeak = m_results.evmPeak[s] = 100.0f * std::sqrt(peak) / ComputeRMS(C);

    if (pass == 0) {
      // The mean is taken over the error, not the signal, so a mean the reference itself has does
      // not count as offset. A mean of 0.01 against an RMS of 1 gives -40 dB.
      const Cplx32 m = Mean(D);
      m_results.iqOffsetDb[s] = 20.0f * std::log10(std::hypot(m.re, m.im) / ComputeRMS(E));
      float gain = 0.0f, quadrature = 0.0f;
      VecCplx32 measured = E;
      IQErrorEstimator().Apply(gain, quadrature, measured, C, false);
      m_results.iqGainImbalanceDb[s] = gain;
      if (passes == 2) {
        Subtract(slot, m);
        // This pass has already rotated window, so the second pass starts again from the saved
        // copy.
        window = savedWindow;
        Subtract(window, m);
      }
    }
  }

  ComputeEVM_MagError(E, C);
  ComputeEVM_PhaseError(E, C);

  VecCplx32 Em, Cm, P, Dm;
  extract(E, kMidambleFirst, kMidambleChips, 1, Em);
  extract(C, kMidambleFirst, kMidambleChips, 1, Cm);
  float evmM = 0.0f, midPhase = 0.0f, midFreq = 0.0f;
  // The midamble gets its own phase and frequency search, starting from the already refined chips;
  // timing and code gain are kept. P carries the phase result into the frequency search, which
  // reuses Em for its output.
  OptimizeEVMPhase(evmM, midPhase, P, Dm, Em, Cm);
  OptimizeEVMFreq(evmM, midFreq, Em, Dm, P, Cm);
  q.midambleEvmRms = 100.0f * evmM;
  float midPeak = 0.0f;
  PeakPower(Dm, midPeak);
  m_results.midambleEvmPeak[s] = 100.0f * std::sqrt(midPeak) / ComputeRMS(Cm);

  ComputePCDE(D);
  ComputeEVM_vs_Symbol(E, iRef, qRef);
}

}  // namespace Sorrel
