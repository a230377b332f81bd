// Searches that refine a timeslot to the smallest error vector magnitude
// against its reference: phase and frequency on a two-pass grid (a coarse
// pass, then a fine pass around the best coarse candidate), the fractional
// timing by re-sampling, and the gain of every active channel.

#include "sorrel/SorrelException.h"
#include "sorrel/Spline.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"
#include "TDSCDMA_CodeTables.h"

#include <cmath>
#include <numbers>

namespace Sorrel {

namespace {

constexpr int kPhaseSearch = 1;
constexpr int kFreqSearch = 2;
using tds::kChipRate;
// Far above a usable EVM ratio, so the first valid candidate replaces it.
constexpr float kNoCandidate = 1000000.0f;

const char* SearchName(int type) {
  switch (type) {
    case kPhaseSearch: return "TDS_EVM_Opt_Phase";
    case kFreqSearch: return "TDS_EVM_Opt_Freq";
    default: return "TDS_EVM_Opt_Unknown";
  }
}

}  // namespace

// Selects the grid by phase reference and leaves it in loopControl, where OptimizeEVMLoops reads
// it. It must therefore be set again before every search.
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
  // With the DwPTS reference 21 steps of 2 degrees cover -20 to +20; otherwise 11 steps of 1
  // degree cover -5 to +5.
  SetSearchGrid(kPhaseSearch, 21, static_cast<float>(2 * kDegree), 11, static_cast<float>(kDegree));
  return OptimizeEVMLoops(evm, best, bestSig, bestErr, meas, ref);
}

tdsErr TDSCDMA_Analysis::OptimizeEVMFreq(float& evm, float& best, VecCplx32& bestSig, VecCplx32& bestErr,
                                         const VecCplx32& meas, const VecCplx32& ref) {
  // 25 steps of 16 Hz cover -192 to +192 Hz, and 21 steps of 12 Hz cover -120 to +120 Hz.
  SetSearchGrid(kFreqSearch, 25, 16.0f, 21, 12.0f);
  return OptimizeEVMLoops(evm, best, bestSig, bestErr, meas, ref);
}

// Shared test of all the searches. err is scratch space; evm and bestErr change only when the
// candidate wins, so they stay a matching pair.
bool TDSCDMA_Analysis::KeepIfBetter(float& evm, VecCplx32& bestErr, VecCplx32& err, const VecCplx32& meas,
                                    const VecCplx32& ref) {
  float e = 0.0f;
  EVM(e, err, meas, ref);
  // Written as a negation so that a NaN is refused too; on a tie the earlier candidate stays.
  if (!(e < evm)) return false;
  evm = e;
  bestErr = err;
  return true;
}

tdsErr TDSCDMA_Analysis::OptimizeEVMLoops(float& evm, float& best, VecCplx32& bestSig, VecCplx32& bestErr,
                                          const VecCplx32& meas, const VecCplx32& ref) {
  evm = kNoCandidate;
  best = kNoCandidate;
  // The step counts in use are odd, so the grid is symmetric and includes zero.
  const int n = loopControl.steps, half = n / 2;
  float step = loopControl.step;
  float x = -half * step;
  const float lower = -half * step, upper = half * step;
  VecCplx32 s, d;
  for (int pass = 0; pass < loopControl.passes; ++pass) {
    for (int k = 0; k < n; ++k, x += step) {
      // Every trial starts from the unshifted input, otherwise the shifts would add up. For the
      // same reason meas must not be the same object as bestSig.
      s = meas;
      float phase;
      if (loopControl.type == kPhaseSearch) {
        phase = x;
      } else if (loopControl.type == kFreqSearch) {
        ShiftFreqComplex(s, x, kChipRate, 0.0f);
        // Phase that goes with each frequency trial. ComputeEVM applies the same expression to its
        // window, so the two must be changed together.
        phase = static_cast<float>(-std::numbers::pi * x / 1440.0);
      } else {
        return TDS_ERR_UNSUPPORTED_OPTIMIZATION_TYPE;
      }
      ShiftPhaseComplex(s, phase);
      if (KeepIfBetter(evm, bestErr, d, s, ref)) {
        best = x;
        bestSig = s;
      }
    }
    // Only the coarse pass is checked: a best value at its edge means the optimum may lie outside
    // the range.
    if (pass == 0 && traceDebug) {
      if (best == lower) Trace("Lower limit of %1.4f, %s optimization", best, SearchName(loopControl.type));
      if (best == upper) Trace("Upper limit of %1.4f, %s optimization", best, SearchName(loopControl.type));
    }
    // The fine grid spans one coarse step centred on the best value. With 11 steps of 1 degree the
    // new step is 0.1 and the range is best - 0.5 to best + 0.5. The best EVM is kept between
    // passes, so the fine pass can only improve on it. A single step would divide by zero.
    if (n > 1) step = step / (n - 1);
    x = best - half * step;
  }
  return TDS_OK;
}

// The spline tables of both parts are made once; each trial offset only
// evaluates them at the 848 chip positions.
tdsErr TDSCDMA_Analysis::OptimizeEVMTiming(float& evm, VecCplx32& bestSig, VecCplx32& bestErr,
                                           const VecCplx32& window, const VecCplx32& ref) {
  constexpr int kOffsets = 21;
  const int spc = misc.samplesPerChip;
  const int chips = ref.GetSize();
  const int n = window.GetSize();
  // The last chip is read around sample chips * spc, which must exist: 848 chips at 3 samples need
  // at least 2545 samples.
  if (n <= chips * spc) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  VecReal32 x(n), re(n), im(n), reTable, imTable;
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<float>(i);
    re[i] = window[i].re;
    im[i] = window[i].im;
  }
  Spline spline;
  if (!spline.MakeSplineTable(reTable, re, x) || !spline.MakeSplineTable(imTable, im, x))
    SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);

  evm = kNoCandidate;
  float bestOffset = 0.0f;
  VecReal32 at(chips), atRe, atIm;
  VecCplx32 s(chips), d;
  for (int k = 0; k < kOffsets; ++k) {
    // Offsets are in samples, not chips: -0.1 to +0.1 in steps of 0.01, about a thirtieth of a
    // chip either way.
    const float t = -0.1f + 0.01f * k;
    // Chip 0 sits at sample spc, so window must begin one chip before the slot. This leaves
    // samples in front of the first chip for negative offsets.
    for (int c = 0; c < chips; ++c) at[c] = static_cast<float>((c + 1) * spc) + t;
    spline.Interpolate(atRe, at, re, x, reTable);
    spline.Interpolate(atIm, at, im, x, imTable);
    for (int c = 0; c < chips; ++c) s[c] = {atRe[c], atIm[c]};
    if (KeepIfBetter(evm, bestErr, d, s, ref)) {
      bestOffset = t;
      bestSig = s;
    }
  }
  if (std::fabs(bestOffset + 0.1f) < 1e-6f)
    Trace("Lower limit of %1.4f, timing optimization", bestOffset);
  else if (std::fabs(bestOffset - 0.1f) < 1e-6f)
    Trace("Upper limit of %1.4f, timing optimization", bestOffset);
  return TDS_OK;
}

// Adjusts the reference, not the signal: for each active channel a small multiple of its ideal,
// spread and scrambled chips is subtracted. Without active channels bestRef equals ref, and evm
// and bestErr keep the values of the preceding search.
tdsErr TDSCDMA_Analysis::OptimizeEVMCodeGain(float& evm, VecCplx32& bestRef, VecCplx32& bestErr,
                                             const VecCplx32& meas, const VecCplx32& ref) {
  constexpr int kSteps = 20;
  using tds::kDataChips, tds::kDataFieldChips, tds::kSecondField;
  const StructCDP& t = codeDomain().channels;
  const SymbolQualityRecord& q = codeDomain().quality;
  bestRef = ref;
  float code[tds::kMaxSpreadingFactor];
  VecCplx32 e, f(kDataChips), h, d;
  for (int p = 0; p < t.activeChannelCount; ++p) {
    const int c = t.activeChannels[p], Q = t.spreadingFactor[c], n = t.symbolCount[c];
    tds::GenOVSFCode_Normalized(Q, t.codeNumber[c], code);
    // Each channel's search starts afresh, while bestRef carries over the corrections accepted for
    // earlier channels.
    evm = kNoCandidate;
    // A negative gain raises the channel in the reference, because the product is subtracted. The
    // 20 steps run from -0.0001 to about +0.00009.
    float g = -0.0001f, bestGain = g;
    for (int step = 0; step < kSteps; ++step, g += 0.00001f) {
      e = bestRef;
      for (int k = 0; k < kDataChips; ++k) f[k] = {0, 0};
      // The second condition keeps the writes inside f: with Q = 16 and 704 data chips the last
      // symbol is 43.
      for (int s = 0; s < n && (s + 1) * Q <= kDataChips; ++s) {
        const float re = g * std::cos(q.idealAngle[p][s]), im = g * std::sin(q.idealAngle[p][s]);
        for (int i = 0; i < Q; ++i) f[s * Q + i] = {re * code[i], im * code[i]};
      }
      Scramble(h, f, autoP.detectedScramblingCode, true);
      // The data chips are contiguous in h, but in the slot the midamble lies between the two
      // fields. The second half therefore goes to kSecondField, and the midamble of the reference
      // is left unchanged.
      for (int k = 0; k < kDataFieldChips; ++k) {
        e[k] = {e[k].re - h[k].re, e[k].im - h[k].im};
        e[kSecondField + k] = {e[kSecondField + k].re - h[kDataFieldChips + k].re,
                               e[kSecondField + k].im - h[kDataFieldChips + k].im};
      }
      if (KeepIfBetter(evm, bestErr, d, meas, e)) {
        bestRef = e;
        bestGain = g;
      }
    }
    if (std::fabs(bestGain + 0.0001f) < 1e-6f) Trace("Lower limit of %1.4f, code gain optimization", bestGain);
  }
  return TDS_OK;
}

}  // namespace Sorrel
